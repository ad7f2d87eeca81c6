#include "TestHttpServer.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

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

// Status line and headers; no Content-Length when the length is negative.
QByteArray head(int status, const QByteArray &headers, qint64 length)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n" + headers;
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

} // namespace

TestHttpServer::TestHttpServer(Transport transport) : m_transport(transport)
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
    // Sockets closing with the server must not call back into it.
    for (const Connection &connection : m_connections) {
        if (connection.socket)
            disconnect(connection.socket, nullptr, this, nullptr);
    }
}

bool TestHttpServer::isListening() const
{
    return m_server->isListening();
}

QString TestHttpServer::url(const QByteArray &target) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_transport == Transport::Tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_server->serverPort())
        .arg(QString::fromUtf8(target));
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
    for (Connection &connection : m_connections) {
        if (connection.held.kind == HttpResponse::Kind::Held && !connection.answered) {
            HttpResponse response = connection.held;
            response.kind = HttpResponse::Kind::Answer;
            respond(connection, response);
        }
    }
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        Connection &connection = m_connections.emplace_back();
        connection.socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, &connection] { onReadyRead(connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, &connection] { streamMore(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, &connection] {
            if (connection.requestSeen && !connection.answered)
                ++m_closedByClient;
            connection.answered = true;
            if (connection.socket)
                connection.socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(connection);
    }
}

void TestHttpServer::onReadyRead(Connection &connection)
{
    if (!connection.socket)
        return;
    connection.buffer += connection.socket->readAll();
    const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
    if (connection.requestSeen || headEnd < 0)
        return;
    HttpRequest request;
    request.head = connection.buffer.left(headEnd + 2);
    const QList<QByteArray> requestLine = request.head.left(request.head.indexOf('\r')).split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const QByteArray lower = request.head.toLower();
    const qsizetype length = lower.indexOf("\ncontent-length:");
    const qint64 contentLength =
        length < 0 ? 0 : lower.mid(length + 16, lower.indexOf('\r', length) - length - 16).trimmed().toLongLong();
    if (connection.buffer.size() - headEnd - 4 < contentLength)
        return;
    request.body = connection.buffer.mid(headEnd + 4, contentLength);
    connection.requestSeen = true;
    m_requests.append(request);
    respond(connection, m_routes.value(request.target, HttpResponse::answer(404, "no such list\n")));
}

void TestHttpServer::respond(Connection &connection, const HttpResponse &response)
{
    QTcpSocket *socket = connection.socket;
    if (!socket)
        return;
    switch (response.kind) {
    case HttpResponse::Kind::Answer:
        socket->write(head(response.status, response.headers,
                           response.length >= 0 ? response.length : response.body.size()) +
                      response.body);
        if (response.close) {
            connection.answered = true;
            socket->disconnectFromHost();
        }
        break;
    case HttpResponse::Kind::Silent:
        break;
    case HttpResponse::Kind::Held:
        connection.held = response;
        break;
    case HttpResponse::Kind::Stream:
        socket->write(head(200, "Content-Type: text/xml\r\n", -1) + "<updates><files>");
        connection.streamLeft = response.length;
        streamMore(connection);
        break;
    }
}

void TestHttpServer::streamMore(Connection &connection)
{
    QTcpSocket *socket = connection.socket;
    if (!socket || connection.streamLeft <= 0 || socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (connection.streamLeft > 0 && socket->bytesToWrite() < 4 * StreamChunkBytes) {
        const qint64 size = qMin(StreamChunkBytes, connection.streamLeft);
        socket->write(QByteArray(size, ' '));
        connection.streamLeft -= size;
    }
    if (connection.streamLeft == 0) {
        connection.answered = true;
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
