// What a host text names and which of a name's addresses is used, without sockets.
#include "net/hostaddress.h"

#include <QNetworkInterface>
#include <QTest>
#include <QtEndian>

using namespace net;
using hostaddress::Literal;

// Registers the list type with Qt's meta-type system, so a data column can hold a
// QList<QHostAddress> and QFETCH can read it back in choose().
Q_DECLARE_METATYPE(QList<QHostAddress>)

class TestHostAddress : public QObject {
    Q_OBJECT

private slots:
    // Only a whole IPv6 literal, bare or inside one pair of brackets and with or without a zone,
    // is IPv6. Any text without brackets that is not one is a Name, even a dotted IPv4 address, an
    // empty text or a name with a port. A bracket that does not enclose exactly an IPv6 literal
    // makes the text Malformed.
    void parse_data()
    {
        QTest::addColumn<QString>("host");
        // The kind is stored as an int, and parse() casts literal.kind to int before comparing.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address"); // the address as Qt writes it, zone included
        const int name = Literal::Name, v6 = Literal::IPv6, bad = Literal::Malformed;
        QTest::newRow("name") << "broker.local" << name << "";
        // A dotted IPv4 address is not sorted out here; it counts as a name.
        QTest::newRow("dotted") << "127.0.0.1" << name << "";
        QTest::newRow("name with a percent") << "host%eth0" << name << "";
        // The colon before a port does not make the text an IPv6 literal.
        QTest::newRow("name and port") << "host:80" << name << "";
        QTest::newRow("empty") << "" << name << "";
        QTest::newRow("bare") << "::1" << v6 << "::1";
        QTest::newRow("documentation") << "2001:db8::5" << v6 << "2001:db8::5";
        // The expected text is Qt's form of the address, so upper-case hex digits come back in
        // lower case.
        QTest::newRow("upper case") << "2001:DB8::A" << v6 << "2001:db8::a";
        QTest::newRow("bracketed") << "[::1]" << v6 << "::1";
        QTest::newRow("zone by name") << "fe80::1%eth0" << v6 << "fe80::1%eth0";
        QTest::newRow("zone by number") << "fe80::1%12" << v6 << "fe80::1%12";
        QTest::newRow("bracketed zone") << "[fe80::1%eth0]" << v6 << "fe80::1%eth0";
        // A mapped IPv4 address stays IPv6 and keeps its dotted tail when written.
        QTest::newRow("mapped IPv4") << "::ffff:192.0.2.1" << v6 << "::ffff:192.0.2.1";
        QTest::newRow("open only") << "[::1" << bad << "";
        QTest::newRow("close only") << "::1]" << bad << "";
        QTest::newRow("empty brackets") << "[]" << bad << "";
        QTest::newRow("IPv4 in brackets") << "[127.0.0.1]" << bad << "";
        QTest::newRow("name in brackets") << "[localhost]" << bad << "";
        QTest::newRow("doubled") << "[[::1]]" << bad << "";
        // A port after the brackets is not split off; the whole text is Malformed.
        QTest::newRow("with a port") << "[::1]:80" << bad << "";
        QTest::newRow("bracket inside") << "::[1]" << bad << "";
        QTest::newRow("lone bracket") << "[" << bad << "";
    }
    void parse()
    {
        QFETCH(QString, host);
        QFETCH(int, kind);
        QFETCH(QString, address);
        const Literal literal = hostaddress::parse(host);
        QCOMPARE(int(literal.kind), kind);
        // The address is compared only for IPv6 results. Other rows expect an empty text, so
        // whatever parse leaves in the address of a Name or Malformed result is not checked.
        QCOMPARE(literal.kind == Literal::IPv6 ? literal.address.toString() : QString(), address);
    }

    // A name's first IPv4 address when it has one, else its first IPv6 address.
    void choose_data()
    {
        QTest::addColumn<QList<QHostAddress>>("addresses");
        QTest::addColumn<QString>("chosen");
        const QHostAddress a4("192.0.2.1"), b4("192.0.2.2"), a6("2001:db8::1"), b6("::1");
        QTest::newRow("IPv4 only") << QList{a4, b4} << "192.0.2.1";
        QTest::newRow("IPv6 only") << QList{b6} << "::1";
        QTest::newRow("IPv6 first, then IPv4") << QList{a6, b6, b4, a4} << "192.0.2.2";
        QTest::newRow("IPv6 only, two") << QList{a6, b6} << "2001:db8::1";
        QTest::newRow("none") << QList<QHostAddress>{} << "";
        // A null QHostAddress is neither IPv4 nor IPv6, so nothing is chosen.
        QTest::newRow("nothing usable") << QList{QHostAddress()} << "";
    }
    void choose()
    {
        QFETCH(QList<QHostAddress>, addresses);
        QFETCH(QString, chosen);
        const auto got = hostaddress::choose(addresses);
        // The result is tested as a boolean and dereferenced, so "no choice" compares as the empty
        // text.
        QCOMPARE(got ? got->toString() : QString(), chosen);
    }

    // The socket address, its zone turned into an interface that exists, and back through the
    // lookup message's form.
    void socketAddresses()
    {
        SockAddr a;
        QVERIFY(hostaddress::toSockAddr(QHostAddress("192.0.2.1"), &a));
        QCOMPARE(a.family, SockAddr::IPv4);
        // addr holds the four address bytes in network order, so the integer is compared after
        // qToBigEndian rather than as a plain value.
        QCOMPARE(a.addr, qToBigEndian<quint32>(0xC0000201));

        QVERIFY(hostaddress::toSockAddr(QHostAddress("2001:db8::5"), &a));
        QCOMPARE(a.family, SockAddr::IPv6);
        // addr6 holds the sixteen address bytes in order: 2001:db8::5 begins with 0x20 0x01 and
        // ends with 0x05.
        QCOMPARE(a.addr6[0], 0x20);
        QCOMPARE(a.addr6[1], 0x01);
        QCOMPARE(a.addr6[15], 0x05);
        // An address with no zone gets scope 0.
        QCOMPARE(a.scope, 0u);
        a.port = qToBigEndian<quint16>(8883);
        // The port is set in network order, yet the text shows it as 8883, with the IPv6 address
        // in brackets.
        QCOMPARE(hostaddress::endpointText(a), QStringLiteral("[2001:db8::5]:8883"));
        SockAddr back;
        QVERIFY(hostaddress::decode(hostaddress::encode(a), &back));
        a.port = 0; // the port is not part of a host lookup's result
        QCOMPARE(back, a);

        // A zone that names no interface makes the conversion fail; it does not fall back to scope
        // 0.
        QVERIFY(!hostaddress::toSockAddr(QHostAddress("fe80::1%no-such-interface"), &a));
        // A numeric zone of 0 is refused.
        QVERIFY(!hostaddress::toSockAddr(QHostAddress("fe80::1%0"), &a));
        QVERIFY(!hostaddress::decode("abc", &a));

        // The checks below need a real interface, so they run only where one exists. QSKIP ends
        // the test here, after the checks above have already passed.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        if (interfaces.isEmpty())
            QSKIP("this system names no network interface");
        const QNetworkInterface &first = interfaces.first();
        // A zone given as the interface's name and one given as its number both resolve to the
        // same index.
        QVERIFY(hostaddress::toSockAddr(QHostAddress("fe80::1%" + first.name()), &a));
        QCOMPARE(a.scope, uint(first.index()));
        QVERIFY(hostaddress::toSockAddr(QHostAddress("fe80::1%" + QString::number(first.index())), &a));
        QCOMPARE(a.scope, uint(first.index()));
        // The round trip through encode and decode keeps the scope.
        QVERIFY(hostaddress::decode(hostaddress::encode(a), &back));
        QCOMPARE(back, a);
    }
};

QTEST_GUILESS_MAIN(TestHostAddress)
#include "tst_hostaddress.moc"
