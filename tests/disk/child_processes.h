#pragma once

// The test's own child processes, found by name in /proc.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

// The processes whose parent is this one and whose name is `name`. Zombies only with
// `withZombies`: a process whose main thread ended while another is still stuck in the kernel
// shows as one, yet has not ended.
inline std::vector<pid_t> ChildrenNamed(const std::string &name, bool withZombies = false)
{
    std::vector<pid_t> found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > text.size())
            continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && (withZombies || state != 'Z') && text.substr(open + 1, close - open - 1) == name)
            found.push_back(std::stoi(text.substr(0, open)));
    }
    return found;
}
