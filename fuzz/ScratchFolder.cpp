/*
 * Gives the process one uniquely named folder, made on the first call and shared by later ones;
 * writing a name again replaces that file's content.
 */
#include "ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Require.h"

namespace sonabrix::fuzz {

const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string name = std::filesystem::temp_directory_path() / "sonabrix-fuzz.XXXXXX";
        // mkdtemp overwrites the X's inside `name` itself, so the path returned below is the
        // folder really made.
        Require(mkdtemp(name.data()) != nullptr, "a scratch folder can be made");
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return std::filesystem::path(name);
    }();
    return folder;
}

std::string WriteScratchFile(const std::string& name, std::span<const uint8_t> bytes) {
    const std::string path = ScratchFolder() / name;
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"),
                                                                  &std::fclose);
    Require(file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size(),
            "a scratch file can be written");
    // `file` closes as this returns, flushing buffered bytes before the caller can open the path.
    return path;
}

} // namespace sonabrix::fuzz
