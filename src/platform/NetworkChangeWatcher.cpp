#include "NetworkChangeWatcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Notices read at one wake-up; the rest wait for the next, so a flood can't hold the thread.
constexpr int maxNoticesPerWake = 64;

int openRouteNotices()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

NetworkChangeWatcher::NetworkChangeWatcher(QObject *parent) : QObject(parent)
{
    watch(openRouteNotices());
}

NetworkChangeWatcher::NetworkChangeWatcher(int socket, QObject *parent) : QObject(parent)
{
    watch(socket);
}

NetworkChangeWatcher::~NetworkChangeWatcher()
{
    close();
}

void NetworkChangeWatcher::watch(int socket)
{
    if (socket < 0)
        return;
    m_socket = socket;
    m_notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &NetworkChangeWatcher::drain);
}

void NetworkChangeWatcher::drain()
{
    // Only that something changed matters, not what: the notices are read and dropped.
    char notice[8192];
    bool any = false;
    for (int i = 0; i < maxNoticesPerWake; ++i) {
        const ssize_t n = ::recv(m_socket, notice, sizeof notice, MSG_DONTWAIT);
        if (n >= 0) {
            any = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        if (errno == ENOBUFS) { // the kernel dropped notices: something changed all the same
            any = true;
            continue;
        }
        close();
        emit failed();
        return;
    }
    if (any)
        emit changed();
}

void NetworkChangeWatcher::close()
{
    m_notifier.reset();
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}
