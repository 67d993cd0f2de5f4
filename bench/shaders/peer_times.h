#pragma once
// The figures of a benchmark's peer: runs a command that prints "NAME MILLISECONDS" lines and reads them
// (an empty table when the peer cannot run).

#include <cstdio>
#include <map>
#include <string>

inline std::map<std::string, double> peer_times(const std::string& command) {
    std::map<std::string, double> out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char name[64];
        double ms = 0;
        while (std::fscanf(pipe, "%63s %lf", name, &ms) == 2) out[name] = ms;
        pclose(pipe);
    }
    return out;
}
