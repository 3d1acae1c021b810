#include "tools/render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/render/render_error.h"

namespace ferrowind::render {

std::string soundFileError(SNDFILE* file) {
    std::string text = sf_strerror(file);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

InputFile::InputFile(const std::string& path) : path_(path) {
    const std::string what = "input " + inQuotes(path);
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw RenderError("cannot open " + what + ": " + std::strerror(errno));
    struct stat status {};
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd_);
        throw RenderError("cannot read " + what + ": it is not a regular file");
    }
    // The descriptor stays ours: libsndfile neither closes it nor takes it over.
    file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
    if (file_ == nullptr) {
        const std::string error = soundFileError(nullptr);
        close(fd_);
        throw RenderError("cannot read " + what + " as audio: " + error);
    }
    std::string problem;
    if (info_.channels < 1 || info_.channels > 2)
        problem = what + " has " + std::to_string(info_.channels) +
                  " channels: only mono and stereo files can be rendered";
    else if (info_.samplerate <= 0)
        problem = what + " has no valid sample rate";
    if (!problem.empty()) {
        sf_close(file_);
        close(fd_);
        throw RenderError(problem);
    }
}

InputFile::~InputFile() {
    sf_close(file_);
    close(fd_);
}

std::size_t InputFile::read(double* interleaved, std::size_t frames) {
    const sf_count_t got = sf_readf_double(file_, interleaved, static_cast<sf_count_t>(frames));
    if (got < static_cast<sf_count_t>(frames) && sf_error(file_) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read input " + inQuotes(path_) + ": " + soundFileError(file_));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace ferrowind::render
