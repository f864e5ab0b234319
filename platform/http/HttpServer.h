#pragma once
// A small HTTP server for hostile networks: one thread answers every connection in turn, so
// the handler needs no locks; idle connections are dropped and their number is bounded.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct THttpRequest {
    std::string Method;
    std::string Path;          // decoded, without the query
    std::string Name;          // the query's "name" argument, decoded (may hold NUL)
    std::string Cookie;        // the "phone" cookie
    std::int64_t ContentLength = -1; // -1 when the request gave none
    std::string Peer;          // the client's address
};

struct THttpResponse {
    int Status = 200;
    std::string ContentType = "text/plain; charset=utf-8";
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
};

// One request from its headers to its answer.
class THttpExchange {
public:
    virtual ~THttpExchange() = default;
    // True when the answer is known before the body: it is sent and the body never read.
    virtual bool AnswerBeforeBody() const { return false; }
    // A piece of the body, in order.
    virtual void Body(const char* Data, std::size_t Size) = 0;
    // The answer, once the whole body has come.
    virtual THttpResponse Finish() = 0;
    // The connection ended before Finish (dropped, timed out, closed by the client).
    virtual void Aborted() {}
};

class THttpHandler {
public:
    virtual ~THttpHandler() = default;
    virtual std::unique_ptr<THttpExchange> Begin(const THttpRequest& Request) = 0;
};

struct THttpLimits {
    std::string Address;          // a numeric IPv4 address to listen on; "" for every address
    int Port = 8080;
    unsigned IdleSeconds = 20;    // a connection silent this long is dropped
    unsigned Connections = 32;    // at most this many at once
    unsigned PerAddress = 8;      // of them from one address
};

class THttpServer {
public:
    // Listens at once; raises Exception with the reason when it cannot.
    THttpServer(THttpHandler& Handler, const THttpLimits& Limits);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
