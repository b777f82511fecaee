/*
 * Compiles GLSL stages and links them, turning every failure into a message that names the stage
 * or program and carries the driver's info log flattened onto one line. LinkProgram compiles both
 * stages through CompileShader, deletes whatever it made when a later step fails, and deletes both
 * shaders once linking is done, working or not, so the caller owns only the returned program.
 */
#include "platform/graphics/Shader.hpp"

#include <cstddef>
#include <vector>

namespace platform {

namespace {

// The log on one line: its lines joined by "; ", without the break drivers end
// it with; "no log" when there is none.
std::string Trimmed(const std::string& log) {
    std::string text;
    std::size_t start = 0;
    while (start < log.size()) {
        // "0:1: error\r\n0:2: warning\n" becomes "0:1: error; 0:2: warning"; the empty piece
        // between \r and \n is skipped.
        std::size_t end = log.find_first_of("\r\n", start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
        if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
        start = end + 1;
    }
    return text.empty() ? "no log" : text;
}

// The info log of a shader or a program, through the matching pair of queries.
template <typename Parameter, typename Log>
std::string InfoLog(GLuint object, Parameter parameter, Log log) {
    GLint length = 0;
    parameter(object, GL_INFO_LOG_LENGTH, &length);
    // A length of 1 is only the terminator, so it counts as no log.
    if (length <= 1) return Trimmed({});
    std::vector<char> text(static_cast<std::size_t>(length));
    GLsizei written = 0;
    // `written` leaves out the terminating NUL, so the string holds just the text.
    log(object, length, &written, text.data());
    return Trimmed(std::string(text.data(), static_cast<std::size_t>(written)));
}

const char* StageName(GLenum stage) {
    switch (stage) {
        case GL_VERTEX_SHADER: return "vertex";
        case GL_FRAGMENT_SHADER: return "fragment";
        default: return "unknown";
    }
}

}  // namespace

GLuint CompileShader(GLenum stage, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    if (shader == 0) {
        error = std::string("no ") + StageName(stage) + " shader could be created";
        return 0;
    }
    // A null length array means the source is read up to its NUL.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = std::string("the ") + StageName(stage) +
                " shader does not compile: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, error);
    if (vertex == 0) return 0;
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "the shader program does not link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        // Zero marks the failure; the stages are still deleted below before 0 is returned.
        program = 0;
    }
    // The program keeps what it needs of its stages.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

}  // namespace platform
