// POSIX sockets; on Windows the same check runs with Winsock in tests/windows.
#ifndef _WIN32

#include "helper/webdriver/loopback_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// geckodriver is started on this port: it must be free for a listener on 127.0.0.1.
TEST(LoopbackPort, portIsFreeForAListenerOnLoopback) {
    for (int round = 0; round < 3; ++round) {
        const int port = korvel::webdriver::free_loopback_port();
        ASSERT_GT(port, 0);
        ASSERT_LT(port, 65536);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << port;
        EXPECT_EQ(::listen(fd, 1), 0);
        ::close(fd);
    }
}

#endif
