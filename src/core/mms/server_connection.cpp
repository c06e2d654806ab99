#include "core/mms/server_connection.h"

#include "core/mms/osi_stack.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace sw::mms {

void ServerConnection::receive(std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        if (m_stop) {
            throw ConnectionEnded{};
        }
        if (!platform::waitReadable(m_socket, m_poll)) {
            continue;
        }
        const std::size_t read = platform::receiveSome(m_socket, into + got, size - got);
        if (read == 0) {
            throw ConnectionEnded{};
        }
        got += read;
    }
}

Bytes ServerConnection::tpdu() {
    return osi::receiveTpdu([this](std::uint8_t* into, std::size_t size) { receive(into, size); });
}

Bytes ServerConnection::tsdu(std::size_t limit) {
    return osi::receiveTsdu([this](std::uint8_t* into, std::size_t size) { receive(into, size); }, limit,
                            [] { throw ConnectionEnded{}; });
}

void ServerConnection::send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const std::size_t put = platform::sendSome(m_socket, bytes.data() + sent, bytes.size() - sent);
        if (put == 0) {
            throw ConnectionEnded{};
        }
        sent += put;
    }
}

void ServerConnection::sendTsdu(const Bytes& data, std::size_t tpduSize) {
    send(osi::tsduPackets(data, tpduSize));
}

void serveConnections(const platform::SocketHandle& listener, const std::atomic<bool>& stop,
                      std::chrono::milliseconds poll,
                      const std::function<void(const platform::SocketHandle& client)>& converse) {
    // A connection's thread is joined as soon as it has ended, so that a simulation left running for
    // days of repeated checks holds only the threads of its open connections.
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    std::vector<Connection> connections;
    const auto joinEnded = [&connections](bool all) {
        for (auto it = connections.begin(); it != connections.end();) {
            if (all || *it->ended) {
                it->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    };
    while (!stop) {
        joinEnded(false);
        if (!platform::waitReadable(listener, poll) || stop) {
            continue;
        }
        platform::SocketHandle client = platform::acceptTcp(listener);
        if (!client.valid()) {
            continue;
        }
        Connection& connection = connections.emplace_back();
        connection.thread = std::thread([&converse, ended = connection.ended, client = std::move(client)] {
            try {
                converse(client);
            } catch (const ConnectionEnded&) {
            } catch (const std::exception&) {
            }
            *ended = true;
        });
    }
    joinEnded(true);
}

} // namespace sw::mms
