/*
 * Settles the replacement policy once from the switches and standard input, then applies it to
 * each destination, asking on standard error so that standard output stays free for data.
 */
#include "OverwritePolicy.h"

#include <cstdio>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "TextEscape.h"

namespace sonabrix::cli {

Replacing ReplacingPolicy(bool overwrite, bool noClobber) {
    // Tested first, so noClobber wins when both switches are given.
    if (noClobber) {
        return Replacing::Never;
    }
    if (overwrite || !::isatty(STDIN_FILENO)) {
        return Replacing::Always;
    }
    return Replacing::Ask;
}

bool MayReplace(const std::string& destination, const std::string& shown, Replacing policy) {
    struct stat st {};
    // A failed stat, whatever its cause, counts as nothing to replace.
    if (::stat(destination.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        policy == Replacing::Always) {
        return true;
    }
    const std::string name = Escaped(shown);
    if (policy == Replacing::Ask) {
        std::fprintf(stderr, "sonabrix: replace %s? [y/N] ", name.c_str());
        std::fflush(stderr);
        std::string answer;
        // End of input, an empty line or any other answer keeps the file.
        if (std::getline(std::cin, answer) &&
            (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes")) {
            return true;
        }
    }
    std::fprintf(stderr, "sonabrix: %s exists; not replaced (-y replaces it)\n", name.c_str());
    return false;
}

} // namespace sonabrix::cli
