// What a process holds, as /proc shows it: open descriptors, its TCP connections to a port, resident memory.
// Tests of leaks compare these before and after.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tbtest {

// Open descriptors of `pid` (this process by default).
std::size_t openDescriptors(pid_t pid = 0);
// TCP connections that `pid` holds open to `port` on any address.
std::size_t connectionsTo(int port, pid_t pid = 0);
// Resident memory of `pid` in kibibytes (VmRSS).
std::size_t residentKib(pid_t pid = 0);

}  // namespace tbtest
