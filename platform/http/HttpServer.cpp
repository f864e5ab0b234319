/*
 * Puts a libmicrohttpd daemon between the network and a THttpHandler. The library calls Access
 * several times for a request: first to begin an exchange, then with pieces of the body, then for
 * the answer. A Call in the library's per-request context carries the exchange between those
 * calls, and Completed frees it. The callbacks run on the daemon's one polling thread and reach
 * the handler by address, so it must outlive the server.
 */
#include "platform/http/HttpServer.h"

#include "platform/system/Errors.h"

#include <arpa/inet.h>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>

namespace {

struct Call {
    std::unique_ptr<THttpExchange> Exchange;
    bool Finished = false;
};

// Copied by length, so a NUL inside the value survives. A missing key and an empty value both give
// "".
std::string Value(MHD_Connection* connection, MHD_ValueKind kind, const char* key)
{
    const char* value = nullptr;
    std::size_t size = 0;
    if (MHD_lookup_connection_value_n(connection, kind, key, std::strlen(key), &value, &size) != MHD_YES || !value)
        return {};
    return std::string(value, size);
}

// Gives -1 for a missing, empty or negative length and for trailing characters: "12" is 12, "12x"
// is -1.
std::int64_t ContentLength(MHD_Connection* connection)
{
    const char* text = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    return *end || n < 0 ? -1 : n;
}

std::string Peer(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // Stays "?" without an address of either family; the IPv6 size holds both kinds of text.
    char text[INET6_ADDRSTRLEN] = "?";
    if (info && info->client_addr && info->client_addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
    else if (info && info->client_addr && info->client_addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
    return text;
}

THttpRequest ReadRequest(MHD_Connection* connection, const char* url, const char* method)
{
    THttpRequest request;
    request.Method = method;
    request.Path = url;
    request.Name = Value(connection, MHD_GET_ARGUMENT_KIND, "name");
    request.Cookie = Value(connection, MHD_COOKIE_KIND, "phone");
    request.ContentLength = ContentLength(connection);
    request.Peer = Peer(connection);
    return request;
}

MHD_Result Answer(MHD_Connection* connection, const THttpResponse& answer)
{
    // The library sends the body after Access has returned and the answer is gone, so it needs its
    // own copy.
    MHD_Response* response = MHD_create_response_from_buffer(answer.Body.size(), const_cast<char*>(answer.Body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.ContentType.c_str());
    // Nothing the service sends may be kept, framed or guessed at by the browser.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    for (const auto& [key, value] : answer.Headers)
        MHD_add_response_header(response, key.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.Status), response);
    // Drops only this function's reference; a queued response lives on until it is sent.
    MHD_destroy_response(response);
    return queued;
}

MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* data, std::size_t* size, void** context)
{
    auto& handler = *static_cast<THttpHandler*>(cls);
    auto* call = static_cast<Call*>(*context);
    // A null context marks the first call, made before any of the body. MHD_YES without a queued
    // response asks for the body.
    if (!call) {
        call = new Call;
        *context = call;
        call->Exchange = handler.Begin(ReadRequest(connection, url, method));
        if (!call->Exchange->AnswerBeforeBody())
            return MHD_YES;
    } else if (*size > 0) {
        // The size set to zero below reports the whole piece as taken; bytes left over would be
        // offered again.
        call->Exchange->Body(data, *size);
        *size = 0;
        return MHD_YES;
    }
    // Set before Finish, so Completed does not call Aborted when the client drops while the answer
    // is being sent.
    call->Finished = true;
    return Answer(connection, call->Exchange->Finish());
}

void Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
{
    auto* call = static_cast<Call*>(*context);
    // Exchange is tested too, since the Call enters the context before Begin has returned one.
    if (call && call->Exchange && !call->Finished)
        call->Exchange->Aborted();
    delete call;
    *context = nullptr;
}

} // namespace

struct THttpServer::Impl {
    MHD_Daemon* Daemon = nullptr;
};

THttpServer::THttpServer(THttpHandler& Handler, const THttpLimits& Limits) : d(std::make_unique<Impl>())
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(Limits.Port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!Limits.Address.empty() && inet_pton(AF_INET, Limits.Address.c_str(), &address.sin_addr) != 1)
        throw Exception("The address to listen on is no IPv4 address: " + Limits.Address);
    // Requests can reach the handler before this constructor returns. The options are variadic, so
    // each value needs the exact type the library reads, and MHD_OPTION_END must close them.
    d->Daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ERROR_LOG, static_cast<std::uint16_t>(Limits.Port),
        nullptr, nullptr, &Access, &Handler, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_CONNECTION_TIMEOUT,
        Limits.IdleSeconds, MHD_OPTION_CONNECTION_LIMIT, Limits.Connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        Limits.PerAddress, MHD_OPTION_NOTIFY_COMPLETED, &Completed, nullptr, MHD_OPTION_END);
    if (!d->Daemon)
        throw Exception("Cannot listen on port " + std::to_string(Limits.Port) + ": " + std::strerror(errno));
}

THttpServer::~THttpServer()
{
    // Requests still open get their Completed call during this stop, so the handler must still
    // exist here.
    if (d->Daemon)
        MHD_stop_daemon(d->Daemon);
}
