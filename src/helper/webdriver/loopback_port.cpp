#include "helper/webdriver/loopback_port.h"

#include "helper/webdriver/errors.h"

#include <string>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korvel::webdriver {

#ifdef _WIN32

namespace {

// Every socket call fails with WSANOTINITIALISED until the process has started Winsock; libcurl
// starts it only for its own transfers, and this probe runs before the first of them. Started once
// and left running for the life of the process, as Windows allows.
void start_winsock() {
    static const int status = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (status != 0) {
        throw WebDriverError({}, "WSAStartup failed: " + std::to_string(status));
    }
}

} // namespace

int free_loopback_port() {
    start_winsock();
    const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET) {
        throw WebDriverError({}, "socket() failed: " + std::to_string(::WSAGetLastError()));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof(address);
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::closesocket(probe);
        throw WebDriverError({}, "no free loopback port");
    }
    const int port = ntohs(address.sin_port);
    ::closesocket(probe);
    return port;
}

#else

int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw WebDriverError({}, "socket() failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw WebDriverError({}, "no free loopback port");
    }
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

#endif

} // namespace korvel::webdriver
