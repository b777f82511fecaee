/*
 * Turns the command line into UTF-8 strings and reads options one at a time. On Windows the wide
 * command line is split and converted; elsewhere, or when that split fails, argv is taken as it
 * is, without the program name. ReadCommandOption leaves index on the last argument it used, so
 * the caller's loop steps past it.
 */
#include "platform/system/CommandLine.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace platform {

std::vector<std::string> CommandArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 1; i < count; ++i) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            // size counts the closing null: "ab" gives 3 and a 2-byte argument; a failed
            // conversion gives 0 and an empty one.
            std::string argument(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
            if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
            arguments.push_back(std::move(argument));
        }
        LocalFree(wide);
        return arguments;
    }
#endif
    // argc of 0 gives an empty list instead of starting past argv's end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path PathFromUtf8(const std::string& text) {
    // char8_t text makes the path read the bytes as UTF-8, not in the native narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool ReadCommandOption(const std::vector<std::string>& arguments, std::size_t& index,
                       const std::function<bool(std::string_view)>& isFlag,
                       const std::function<bool(std::string_view)>& takesValue, CommandOption& out,
                       std::string& error) {
    out = CommandOption{arguments[index], {}};
    bool hasValue = false;
    // Only an argument starting with "--" is split at its first '=': "--seconds=5" becomes
    // "--seconds" and "5", while "-s=5" stays whole.
    if (const std::size_t equals = out.name.find('='); out.name.rfind("--", 0) == 0 && equals != std::string::npos) {
        out.value = out.name.substr(equals + 1);
        out.name.resize(equals);
        hasValue = true;
    }
    // A flag written with "=value" loses the value.
    if (isFlag(out.name)) {
        out.value.clear();
        return true;
    }
    if (!takesValue(out.name)) {
        // The message tells an unknown dash option from a stray word.
        error = out.name.rfind("-", 0) == 0 ? "unknown option '" + out.name + "' (see --help)"
                                            : "unexpected argument '" + out.name + "' (see --help)";
        return false;
    }
    if (!hasValue) {
        if (index + 1 >= arguments.size()) {
            error = out.name + " needs a value (see --help)";
            return false;
        }
        // The next argument is taken even when it starts with '-', and index moves onto it.
        out.value = arguments[++index];
    }
    return true;
}

}  // namespace platform
