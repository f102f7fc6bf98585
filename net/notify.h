#pragma once
// The notification bits of the select model, as Windows Sockets number them, under names of
// their own (the system's FD_* names are macros on Windows).

namespace net {

struct Notify {
    static constexpr unsigned Read = 1, Write = 2, Accept = 8, Connect = 16, Close = 32;
};

} // namespace net
