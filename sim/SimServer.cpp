#include "sim/SimServer.h"

#include "sim/SmsCodec.h"
#include "sim/SmsGateway.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

namespace sim {

using nlohmann::json;

namespace {

constexpr const char* kFaultHeader = "X-Sim-Fault";
constexpr std::size_t kMaxBody = 1 << 20;
constexpr std::size_t kKeepAliveRequests = 1000;

void setJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json;charset=UTF-8");
}

// Listening sockets: no port sharing with another process (a second simulator on the same port
// must fail to start, not split the traffic), and no Nagle delay on any accepted connection.
void socketOptions(int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

bool endpoint(int fd, bool peer, std::string& address, int& port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* addr = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? getpeername(fd, addr, &length) : getsockname(fd, addr, &length)) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    address = text;
    return true;
}

// The socket of the connection a request came in on, found among the process's descriptors by
// its two endpoints; -1 when it cannot be found. Called on the worker thread that owns the
// connection, so the descriptor stays open meanwhile.
int connectionSocket(const httplib::Request& req) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        std::string localAddress, remoteAddress;
        int localPort = 0, remotePort = 0;
        if (!endpoint(static_cast<int>(fd), false, localAddress, localPort) ||
            !endpoint(static_cast<int>(fd), true, remoteAddress, remotePort))
            continue;
        if (localPort == req.local_port && remotePort == req.remote_port &&
            remoteAddress == req.remote_addr) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// Percent-escapes decoded, "+" read as a blank, as in a form-encoded query.
std::string queryDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// The parameters of the query string alone (a form-encoded body is not a query).
std::multimap<std::string, std::string> queryOf(const std::string& target) {
    std::multimap<std::string, std::string> query;
    const auto mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    std::size_t pos = mark + 1;
    while (pos <= target.size()) {
        auto end = target.find('&', pos);
        if (end == std::string::npos)
            end = target.size();
        const auto pair = target.substr(pos, end - pos);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            query.emplace(queryDecoded(pair.substr(0, eq)),
                          eq == std::string::npos ? std::string()
                                                  : queryDecoded(pair.substr(eq + 1)));
        }
        pos = end + 1;
    }
    return query;
}

// The parameter keys of a request: those of its query, then those of its JSON body.
std::string keysOf(const httplib::Request& req) {
    std::string keys;
    const auto add = [&keys](const std::string& key) {
        if (!keys.empty())
            keys += ',';
        keys += key;
    };
    std::set<std::string> unique;
    for (const auto& [key, value] : queryOf(req.target))
        unique.insert(key);
    for (const auto& key : unique)
        add(key);
    if (!req.body.empty()) {
        try {
            const auto body = json::parse(req.body);
            if (body.is_object()) {
                for (const auto& item : body.items())
                    add(item.key());
                return keys;
            }
        } catch (const json::exception&) {
        }
        add("<body of " + std::to_string(req.body.size()) + " bytes, not a JSON object>");
    }
    return keys;
}

} // namespace

SimServer::SimServer(SimWorld& world, Faults& faults, Options options)
    : m_world(world), m_faults(faults), m_router(world), m_options(std::move(options)),
      m_server(std::make_unique<httplib::Server>()) {
    m_server->set_tcp_nodelay(true);
    m_server->set_socket_options(socketOptions);
    m_server->set_keep_alive_max_count(kKeepAliveRequests);
    m_server->set_payload_max_length(kMaxBody);
    routes();
}

SimServer::~SimServer() {
    stop();
}

bool SimServer::isLoopback(const std::string& address) {
    return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.") ||
           address == "localhost";
}

int SimServer::bind() {
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(m_options.host);
    } else {
        m_port = m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    }
    if (m_port < 0)
        m_error = "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) +
                  " (is the port in use, or the address not of this machine?)";
    return m_port;
}

void SimServer::listen() {
    m_server->listen_after_bind();
}

void SimServer::start() {
    m_thread = std::thread([this] { listen(); });
    // Wait until the accept loop runs, so that an early stop() is not lost.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SimServer::stop() {
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void SimServer::routes() {
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.path.starts_with("/sim/admin")) {
            if (isLoopback(req.remote_addr))
                return httplib::Server::HandlerResponse::Unhandled;
            setJson(res, 403, {{"error", "the admin endpoints answer only on loopback"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        std::string note;
        return playFault(req, res, note) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
    });

    const std::string service = std::string("^") + kServiceBase + "(.*)$";
    m_server->Get(service,
                  [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    m_server->Post(
        service, [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });

    m_server->Post(kSmsGatewayPath, [this](const httplib::Request& req, httplib::Response& res) {
        json body;
        try {
            body = json::parse(req.body);
        } catch (const json::exception&) {
        }
        if (!body.is_object() || !body.contains("recipient") || !body["recipient"].is_string() ||
            !body.contains("body") || !body["body"].is_string() ||
            (body.contains("sender") && !body["sender"].is_string() && !body["sender"].is_null())) {
            setJson(
                res, 400,
                {{"error", "expected {\"recipient\": text, \"body\": text, \"sender\": text}"}});
            return;
        }
        const auto sender = body.contains("sender") && body["sender"].is_string()
                                ? body["sender"].get<std::string>()
                                : std::string();
        const auto delivery = m_world.receiveSms(body["recipient"].get<std::string>(),
                                                 body["body"].get<std::string>(), sender);
        using Status = SimWorld::SmsDelivery::Status;
        switch (delivery.status) {
        case Status::Delivered:
            setJson(res, 200, {{"status", "delivered"}, {"replies", delivery.replies}});
            break;
        case Status::Undeliverable:
            setJson(res, 202, {{"status", "undeliverable"}});
            break;
        case Status::UnknownRecipient:
            setJson(res, 202, {{"status", "unknown recipient"}});
            break;
        }
    });

    const auto admin = [this](const httplib::Request& req, httplib::Response& res) {
        this->admin(req, res);
    };
    m_server->Get("^/sim/admin/(.*)$", admin);
    m_server->Post("^/sim/admin/(.*)$", admin);
    m_server->Delete("^/sim/admin/(.*)$", admin);

    m_server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() && res.status >= 400)
            setJson(res, res.status, {{"error", "no such path or method"}});
    });
    m_server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            setJson(res, 500, {{"error", "internal error"}});
        });
    m_server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        logRequest(req, res);
    });
}

void SimServer::serve(const httplib::Request& req, httplib::Response& res) {
    WireRequest wire;
    wire.method = req.method;
    wire.action = req.matches[1].str();
    wire.query = queryOf(req.target);
    wire.body = req.body;
    wire.cookieHeader = req.get_header_value("Cookie");
    const auto reply = m_router.handle(wire);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
}

bool SimServer::playFault(const httplib::Request& req, httplib::Response& res, std::string& note) {
    const auto fault = m_faults.take(req.path);
    if (!fault)
        return false;
    note = Faults::kindName(fault->kind);
    res.set_header(kFaultHeader, note);
    switch (fault->kind) {
    case Fault::Kind::Status:
        if (fault->body.empty())
            setJson(res, fault->status, {{"error", "fault played by the simulator"}});
        else {
            res.status = fault->status;
            res.set_content(fault->body, "application/json;charset=UTF-8");
        }
        return true;
    case Fault::Kind::NotJson:
        res.status = 200;
        res.set_content(fault->body.empty() ? "OK" : fault->body, "text/plain;charset=UTF-8");
        return true;
    case Fault::Kind::Delay:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
        return false;
    case Fault::Kind::Drop: {
        const int fd = connectionSocket(req);
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
        // Should the socket not be found, the client still gets no usable answer: the
        // connection is closed after the status line and headers, mid-answer.
        res.status = 200;
        res.set_content_provider(
            1024, "application/json",
            [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return true;
    }
    case Fault::Kind::Redirect:
        res.status = fault->status;
        res.set_header("Location", fault->location.empty() ? req.target : fault->location);
        return true;
    }
    return false;
}

void SimServer::admin(const httplib::Request& req, httplib::Response& res) {
    const auto what = req.matches[1].str();
    json body;
    if (!req.body.empty()) {
        try {
            body = json::parse(req.body);
        } catch (const json::exception&) {
            setJson(res, 400, {{"error", "the body is not JSON"}});
            return;
        }
    }
    const auto& method = req.method;

    if (what == "state" && method == "GET")
        return setJson(res, 200, m_world.stateJson());
    if (what == "messages" && method == "GET")
        return setJson(res, 200, m_world.messagesJson());
    if (what == "advance" && method == "POST") {
        if (!body.is_object() || !body.contains("seconds") || !body["seconds"].is_number() ||
            !(body["seconds"].get<double>() > 0))
            return setJson(res, 400, {{"error", "expected {\"seconds\": a positive number}"}});
        m_world.clock().advance(body["seconds"].get<double>());
        const double now = m_world.clock().now();
        return setJson(res, 200, {{"now", formatLocalTime(now)}, {"epochSeconds", now}});
    }
    if (what == "reset" && method == "POST") {
        m_world.reset();
        m_faults.clear();
        return setJson(res, 200, {{"reset", true}});
    }
    if (what == "faults") {
        if (method == "GET")
            return setJson(res, 200, m_faults.toJson());
        if (method == "DELETE") {
            m_faults.clear();
            return setJson(res, 200, m_faults.toJson());
        }
        std::string error;
        auto fault = Faults::fromJson(body, error);
        if (!fault)
            return setJson(res, 400, {{"error", error}});
        m_faults.add(std::move(*fault));
        return setJson(res, 200, m_faults.toJson());
    }
    if (what.starts_with("vehicles/") && method == "POST") {
        const auto error = m_world.patchVehicle(what.substr(9), body);
        if (!error.empty())
            return setJson(res, 400, {{"error", error}});
        return setJson(res, 200, {{"changed", true}});
    }
    if (what == "connection" && method == "GET") {
        const int fd = connectionSocket(req);
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) != 0)
            return setJson(res, 500, {{"error", "connection not found"}});
        return setJson(res, 200,
                       {{"tcpNoDelay", noDelay != 0},
                        {"peer", req.remote_addr + ":" + std::to_string(req.remote_port)}});
    }
    setJson(res, 404, {{"error", "no such admin endpoint: " + method + " " + what}});
}

void SimServer::logRequest(const httplib::Request& req, const httplib::Response& res) {
    if (m_options.quiet)
        return;
    // Parameter keys only: values (passwords among them) never reach the log.
    std::string line = req.method + " " + req.path;
    const auto keys = keysOf(req);
    if (!keys.empty())
        line += " keys=" + keys;
    line += " -> " + std::to_string(res.status);
    if (res.has_header(kFaultHeader))
        line += " (fault: " + res.get_header_value(kFaultHeader) + ")";
    std::lock_guard lock(m_logMutex);
    auto& out = m_options.log ? *m_options.log : std::cerr;
    out << "[evremote-sim] " << line << '\n' << std::flush;
}

} // namespace sim
