#include "platform/system/CommandLine.hpp"

namespace platform {

bool ReadCommandOption(const std::vector<std::string>& arguments, std::size_t& index,
                       const std::function<bool(std::string_view)>& isFlag,
                       const std::function<bool(std::string_view)>& takesValue, CommandOption& out,
                       std::string& error) {
    out = CommandOption{arguments[index], {}};
    bool hasValue = false;
    if (const std::size_t equals = out.name.find('='); out.name.rfind("--", 0) == 0 && equals != std::string::npos) {
        out.value = out.name.substr(equals + 1);
        out.name.resize(equals);
        hasValue = true;
    }
    if (isFlag(out.name)) {
        out.value.clear();
        return true;
    }
    if (!takesValue(out.name)) {
        error = out.name.rfind("-", 0) == 0 ? "unknown option '" + out.name + "' (see --help)"
                                            : "unexpected argument '" + out.name + "' (see --help)";
        return false;
    }
    if (!hasValue) {
        if (index + 1 >= arguments.size()) {
            error = out.name + " needs a value (see --help)";
            return false;
        }
        out.value = arguments[++index];
    }
    return true;
}

}  // namespace platform
