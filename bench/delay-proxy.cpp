// A TCP proxy on loopback that holds every piece of data for a fixed time before passing it on,
// so that a server on this machine answers as one across a network would. Each direction of a
// connection has a reader that stamps what it reads and a writer that sends it when its time has
// come, so that data keeps flowing while earlier pieces wait (as on a real line).
//
//   delay-proxy PORT TARGET DELAY_US STATS_FILE
//
// Listens on 127.0.0.1:PORT; TARGET is a Unix socket path or HOST:PORT; every piece of data is
// delayed DELAY_US microseconds in each direction (a round trip: twice that). STATS_FILE gets,
// after every connection ends, the round trips so far: the times a client sent something after
// the server had answered it, summed over all connections.
//
// Built by bench/server-run.sh with g++ alone; no part of the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::microseconds g_delay{0};
std::string g_target;
std::string g_statsFile;
std::atomic<long long> g_roundTrips{0};
std::mutex g_statsMutex;

struct Piece {
    Clock::time_point due;
    std::vector<char> data;  // empty: the sender closed its side
};

// One direction of a connection: what was read waits here until it is due.
class Line {
  public:
    void Push(Piece piece) {
        std::lock_guard<std::mutex> lock(mutex_);
        pieces_.push_back(std::move(piece));
        ready_.notify_one();
    }
    Piece Pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !pieces_.empty(); });
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        return piece;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Piece> pieces_;
};

int ConnectTarget() {
    if (!g_target.empty() && g_target[0] == '/') {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", g_target.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    const size_t colon = g_target.rfind(':');
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(g_target.c_str() + colon + 1)));
    inet_pton(AF_INET, g_target.substr(0, colon).c_str(), &address.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void Serve(int client) {
    const int server = ConnectTarget();
    if (server < 0) {
        close(client);
        return;
    }
    Line toServer, toClient;
    // Set when the server has sent something the client has not yet answered.
    std::atomic<bool> answered{false};
    long long roundTrips = 0;

    const auto reader = [](int from, Line& line, auto onData) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = read(from, buffer.data(), buffer.size());
            if (n <= 0) {
                line.Push({Clock::now() + g_delay, {}});
                return;
            }
            onData();
            line.Push(
                {Clock::now() + g_delay, std::vector<char>(buffer.begin(), buffer.begin() + n)});
        }
    };
    const auto writer = [](int to, Line& line) {
        for (;;) {
            Piece piece = line.Pop();
            std::this_thread::sleep_until(piece.due);
            if (piece.data.empty()) {
                shutdown(to, SHUT_WR);
                return;
            }
            size_t sent = 0;
            while (sent < piece.data.size()) {
                const ssize_t n = write(to, piece.data.data() + sent, piece.data.size() - sent);
                if (n <= 0) return;
                sent += static_cast<size_t>(n);
            }
        }
    };
    std::thread fromClient(reader, client, std::ref(toServer), [&] {
        if (answered.exchange(false)) ++roundTrips;
    });
    std::thread fromServer(reader, server, std::ref(toClient), [&] { answered = true; });
    std::thread intoServer(writer, server, std::ref(toServer));
    std::thread intoClient(writer, client, std::ref(toClient));
    fromClient.join();
    fromServer.join();
    intoServer.join();
    intoClient.join();
    close(client);
    close(server);
    // The first request of a connection is a round trip too.
    const long long total = g_roundTrips += roundTrips + 1;
    std::lock_guard<std::mutex> lock(g_statsMutex);
    std::ofstream(g_statsFile, std::ios::trunc) << total << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: delay-proxy PORT TARGET DELAY_US STATS_FILE\n");
        return 64;
    }
    // Sleeps end when they are due, not up to 50 us later (threads inherit it).
    prctl(PR_SET_TIMERSLACK, 1UL);
    g_target = argv[2];
    g_delay = std::chrono::microseconds(std::atoll(argv[3]));
    g_statsFile = argv[4];
    std::ofstream(g_statsFile, std::ios::trunc) << 0 << "\n";
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("delay-proxy: listen");
        return 1;
    }
    std::fprintf(stderr, "delay-proxy: 127.0.0.1:%s -> %s, %lld us each way\n", argv[1], argv[2],
                 static_cast<long long>(g_delay.count()));
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread(Serve, client).detach();
    }
}
