// What a process holds, as /proc shows it: open descriptors, sockets among them, resident memory. Tests of
// leaks compare these before and after.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tbtest {

// Open descriptors of `pid` (this process by default), and how many of them are sockets.
std::size_t openDescriptors(pid_t pid = 0);
std::size_t openSockets(pid_t pid = 0);
// Resident memory of `pid` in kibibytes (VmRSS).
std::size_t residentKib(pid_t pid = 0);

}  // namespace tbtest
