#include "TestHttpServer.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace fwtest {

namespace {

// A self-signed certificate for 127.0.0.1 valid from 2000 to 2100, made for
// these tests only:
//   openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 ...
//   openssl ca -selfsign -startdate 20000101000000Z -enddate 21000101000000Z
//     (extensions: CA:TRUE, subjectAltName IP:127.0.0.1, serverAuth)
constexpr char TestCertificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBfTCCASSgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABH4RWo1eCYVIvr7k
liNQAzk5e/bMc+atLTqfPRvmFWeyiozKs1tOS6cPIx3qgpp9As+8T6H5m0NHEPnj
9Eyd0WujZTBjMA8GA1UdEwEB/wQFMAMBAf8wDwYDVR0RBAgwBocEfwAAATALBgNV
HQ8EBAMCAoQwEwYDVR0lBAwwCgYIKwYBBQUHAwEwHQYDVR0OBBYEFO8vZmKgqQv+
/vBvim/jnCTTisAXMAoGCCqGSM49BAMCA0cAMEQCIB3vgKK3QARaoBbHEcXw3Cge
08kwQwefV19s6iRCdF9cAiBTZ/dp/qGH20RGERPTTNe0deYuC+EqvkDeuM3vO6H1
8A==
-----END CERTIFICATE-----
)";

constexpr char TestKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg+aUT98YUJZdorA83
xILSb16KELWTFTE7AQQYhJbkimahRANCAAR+EVqNXgmFSL6+5JYjUAM5OXv2zHPm
rS06nz0b5hVnsoqMyrNbTkunDyMd6oKafQLPvE+h+ZtDRxD54/RMndFr
-----END PRIVATE KEY-----
)";

constexpr qint64 StreamChunkBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
}

QByteArray headerLines(const HeaderList &headers)
{
    QByteArray out;
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    return out;
}

} // namespace

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

HttpResponse HttpResponse::answer(int status, const QByteArray &body, const HeaderList &headers)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers = headers;
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray &location)
{
    return answer(status, "moved", {{"Location", location}, {"Content-Type", "text/plain"}});
}

HttpResponse HttpResponse::silent()
{
    HttpResponse response;
    response.kind = Kind::Silent;
    return response;
}

HttpResponse HttpResponse::held(int status, const QByteArray &body)
{
    HttpResponse response = answer(status, body);
    response.kind = Kind::Held;
    return response;
}

HttpResponse HttpResponse::stream(qint64 bytes)
{
    HttpResponse response;
    response.kind = Kind::Stream;
    response.streamBytes = bytes;
    return response;
}

HttpResponse HttpResponse::partial(qint64 declaredLength, const QByteArray &body, bool close)
{
    HttpResponse response;
    response.kind = Kind::Partial;
    response.declaredLength = declaredLength;
    response.body = body;
    response.closeAfterPartial = close;
    return response;
}

TestHttpServer::TestHttpServer(Transport transport, QObject *parent) : QObject(parent), m_transport(transport)
{
    if (transport == Transport::Tls) {
        auto *server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(QByteArray(TestCertificatePem), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(QByteArray(TestKeyPem), QSsl::Ec, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // QSslServer signals newConnection before the handshake and queues the
    // socket only once it is encrypted; take sockets whenever either happens.
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer()
{
    for (Connection *connection : std::as_const(m_connections)) {
        if (connection->socket)
            disconnect(connection->socket, nullptr, this, nullptr);
        delete connection;
    }
}

bool TestHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::url(const QByteArray &target) const
{
    const QString scheme = m_transport == Transport::Tls ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(QString::fromUtf8(target));
}

void TestHttpServer::route(const QByteArray &target, const HttpResponse &response)
{
    m_routes.insert(target, response);
}

QList<HttpRequest> TestHttpServer::requestsFor(const QByteArray &target) const
{
    QList<HttpRequest> matching;
    for (const HttpRequest &request : m_requests) {
        if (request.target == target)
            matching.append(request);
    }
    return matching;
}

void TestHttpServer::releaseHeld()
{
    for (Connection *connection : std::as_const(m_connections)) {
        if (connection->socket && connection->held.kind == HttpResponse::Kind::Held &&
            !connection->answered) {
            HttpResponse response = connection->held;
            response.kind = HttpResponse::Kind::Answer;
            respond(connection, response);
        }
    }
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new Connection;
        connection->socket = socket;
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] { streamMore(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            if (connection->requestSeen && !connection->answered)
                ++m_closedByClient;
            connection->answered = true;
            if (connection->socket)
                connection->socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(connection);
    }
}

void TestHttpServer::onReadyRead(Connection *connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    if (connection->requestSeen)
        return;
    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    HttpRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    if (connection->buffer.size() - bodyStart < contentLength)
        return;
    request.body = connection->buffer.mid(bodyStart, contentLength);
    connection->requestSeen = true;
    m_requests.append(request);

    const auto route = m_routes.constFind(request.target);
    respond(connection, route != m_routes.constEnd()
                            ? *route
                            : HttpResponse::answer(404, "no such list\n", {{"Content-Type", "text/plain"}}));
}

void TestHttpServer::respond(Connection *connection, const HttpResponse &response)
{
    QTcpSocket *socket = connection->socket;
    if (!socket)
        return;
    switch (response.kind) {
    case HttpResponse::Kind::Answer:
        socket->write(statusLine(response.status) + headerLines(response.headers) +
                      "Content-Length: " + QByteArray::number(response.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + response.body);
        connection->answered = true;
        socket->disconnectFromHost();
        break;
    case HttpResponse::Kind::Silent:
        break;
    case HttpResponse::Kind::Held:
        connection->held = response;
        break;
    case HttpResponse::Kind::Stream:
        socket->write(statusLine(200) +
                      "Content-Type: text/xml\r\nConnection: close\r\n\r\n<updates><files>");
        connection->streamLeft = response.streamBytes;
        streamMore(connection);
        break;
    case HttpResponse::Kind::Partial:
        socket->write(statusLine(200) + "Content-Type: text/xml\r\nContent-Length: " +
                      QByteArray::number(response.declaredLength) + "\r\nConnection: close\r\n\r\n" +
                      response.body);
        if (response.closeAfterPartial) {
            connection->answered = true;
            socket->disconnectFromHost();
        }
        break;
    }
}

void TestHttpServer::streamMore(Connection *connection)
{
    QTcpSocket *socket = connection->socket;
    if (!socket || connection->streamLeft <= 0 || socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (connection->streamLeft > 0 && socket->bytesToWrite() < 4 * StreamChunkBytes) {
        const qint64 size = qMin(StreamChunkBytes, connection->streamLeft);
        socket->write(QByteArray(size, ' '));
        connection->streamLeft -= size;
        m_streamedBytes += size;
    }
    if (connection->streamLeft == 0) {
        connection->answered = true;
        socket->disconnectFromHost();
    }
}

void trustTestCertificate()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(QByteArray(TestCertificatePem), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace fwtest
