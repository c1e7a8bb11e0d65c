// The display port on GNOME through org.gnome.Mutter.DisplayConfig (mutter 43's interface).
//
// - Bus: the connection handed in (the session bus the program found; none is ever started).
//   Every call has a time limit (GnomeDisplayLimits); a call that times out, or a bus or mutter
//   that has gone, reads as no display and fails the change. Nothing throws and nothing waits
//   without a limit.
// - Current display device: the monitor of the primary logical monitor (else of the first one).
//   Mode i: that monitor's i-th mode in mutter's order. Mutter itself leaves out modes smaller
//   than 800x480 and merges modes of equal size and rate, so the list can be shorter than the X
//   server's.
// - Mode 0 reads mutter afresh; higher mode numbers come from that reading. On the window's
//   thread a reading waits readMs at most; when mutter is slower, the last reading stands in.
// - Refresh: mutter's rate rounded to whole Hz; the exact one is kept in the record's token with
//   the monitor's connector and mutter's mode id, which is what a switch names. Bits per pixel:
//   supplied at construction (mutter has no depth).
// - A change is ApplyMonitorsConfig with method 1 (temporary: mutter stores nothing and asks
//   nothing), never method 2 (which writes monitors.xml, and on gnome-shell puts up its own
//   dialog that reverts after 20 s). Every logical monitor is sent as it is, the device's monitor
//   on the new mode (gnome_display_config.h says how the layout keeps its shape). The serial is
//   read right before each apply; mutter's "stale information" refusal reads it again and tries
//   once more.
// - A restore sends the captured logical monitors again, with method 1.
// - ApplyMonitorsConfigAllowed false (an administrator's policy) refuses every change before
//   anything is sent.
#include "display_driver_gnome_qt.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <mutex>

namespace
{

const QString Path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString Interface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString StateSignature =
    QStringLiteral("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}");
constexpr uint TemporaryMethod = 1;

// The two structures ApplyMonitorsConfig takes: (ssa{sv}) and (iiduba(ssa{sv})).
struct Assignment {
    QString connector;
    QString modeId;
    QVariantMap properties;
};
struct Logical {
    int x = 0;
    int y = 0;
    double scale = 1;
    uint transform = 0;
    bool primary = false;
    QList<Assignment> monitors;
};

} // namespace

Q_DECLARE_METATYPE(Assignment)
Q_DECLARE_METATYPE(Logical)

namespace
{

QDBusArgument &operator<<(QDBusArgument &arg, const Assignment &a)
{
    arg.beginStructure();
    arg << a.connector << a.modeId << a.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, Assignment &a)
{
    arg.beginStructure();
    arg >> a.connector >> a.modeId >> a.properties;
    arg.endStructure();
    return arg;
}
QDBusArgument &operator<<(QDBusArgument &arg, const Logical &l)
{
    arg.beginStructure();
    arg << l.x << l.y << l.scale << l.transform << l.primary << l.monitors;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, Logical &l)
{
    arg.beginStructure();
    arg >> l.x >> l.y >> l.scale >> l.transform >> l.primary >> l.monitors;
    arg.endStructure();
    return arg;
}

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<Assignment>();
        qDBusRegisterMetaType<QList<Assignment>>();
        qDBusRegisterMetaType<Logical>();
        qDBusRegisterMetaType<QList<Logical>>();
    });
}

std::string S(const QString &text)
{
    return text.toStdString();
}

gnome::MonitorIdentity readIdentity(const QDBusArgument &arg)
{
    QString connector, vendor, product, serial;
    arg.beginStructure();
    arg >> connector >> vendor >> product >> serial;
    arg.endStructure();
    return {S(connector), S(vendor), S(product), S(serial)};
}

// The reply's signature is checked first, so each step below reads the type it expects.
gnome::State parseState(const QDBusMessage &reply)
{
    const QList<QVariant> args = reply.arguments();
    gnome::State state;
    state.serial = args.at(0).toUInt();

    const QDBusArgument monitors = qvariant_cast<QDBusArgument>(args.at(1));
    monitors.beginArray();
    while (!monitors.atEnd()) {
        gnome::Monitor monitor;
        monitors.beginStructure();
        monitor.identity = readIdentity(monitors);
        monitors.beginArray();
        while (!monitors.atEnd()) {
            gnome::Mode mode;
            QString id;
            int width = 0, height = 0;
            double refresh = 0, preferredScale = 1;
            QList<double> scales;
            QVariantMap properties;
            monitors.beginStructure();
            monitors >> id >> width >> height >> refresh >> preferredScale >> scales >> properties;
            monitors.endStructure();
            mode.id = S(id);
            mode.widthPx = width;
            mode.heightPx = height;
            mode.refreshHz = refresh;
            mode.preferredScale = preferredScale;
            mode.supportedScales.assign(scales.begin(), scales.end());
            mode.current = properties.value(QStringLiteral("is-current")).toBool();
            mode.preferred = properties.value(QStringLiteral("is-preferred")).toBool();
            monitor.modes.push_back(std::move(mode));
        }
        monitors.endArray();
        QVariantMap properties;
        monitors >> properties;
        monitors.endStructure();
        state.monitors.push_back(std::move(monitor));
    }
    monitors.endArray();

    const QDBusArgument logical = qvariant_cast<QDBusArgument>(args.at(2));
    logical.beginArray();
    while (!logical.atEnd()) {
        gnome::LogicalMonitor l;
        int x = 0, y = 0;
        double scale = 1;
        uint transform = 0;
        bool primary = false;
        logical.beginStructure();
        logical >> x >> y >> scale >> transform >> primary;
        logical.beginArray();
        while (!logical.atEnd())
            l.monitors.push_back(readIdentity(logical));
        logical.endArray();
        QVariantMap properties;
        logical >> properties;
        logical.endStructure();
        l.xPx = x;
        l.yPx = y;
        l.scale = scale;
        l.transform = transform;
        l.primary = primary;
        state.logicalMonitors.push_back(std::move(l));
    }
    logical.endArray();

    const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(3));
    bool known = false;
    const uint layoutMode = properties.value(QStringLiteral("layout-mode")).toUInt(&known);
    if (known)
        state.layoutMode = layoutMode;
    return state;
}

QList<Logical> toBus(const gnome::Layout &layout)
{
    QList<Logical> list;
    for (const gnome::LogicalAssignment &a : layout) {
        Logical l;
        l.x = a.xPx;
        l.y = a.yPx;
        l.scale = a.scale;
        l.transform = a.transform;
        l.primary = a.primary;
        for (const gnome::MonitorAssignment &m : a.monitors)
            l.monitors.push_back(
                {QString::fromStdString(m.connector), QString::fromStdString(m.modeId), {}});
        list.push_back(std::move(l));
    }
    return list;
}

QDBusMessage methodCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(GnomeDisplayConfigService), Path,
                                          Interface, method);
}

DisplayChangeResult resultOf(gnome::Answer answer)
{
    switch (answer) {
    case gnome::Answer::BadMode:
        return DisplayChangeResult::BadMode;
    case gnome::Answer::Refused:
        return DisplayChangeResult::Refused;
    case gnome::Answer::Stale:
    case gnome::Answer::Failed:
        break;
    }
    return DisplayChangeResult::Failed;
}

} // namespace

bool HasGnomeDisplayConfig(const QDBusConnection &bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QString::fromLatin1(GnomeDisplayConfigService);
    const QDBusMessage reply = QDBusConnection(bus).call(ask, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("b") &&
           reply.arguments().at(0).toBool();
}

GnomeDisplayDriver::GnomeDisplayDriver(const QDBusConnection &bus, int32_t bitsPerPixel,
                                       GnomeDisplayLimits limits)
    : m_bus(bus), m_bitsPerPixel(bitsPerPixel), m_limits(limits)
{
    registerTypes();
    m_last = readState(m_limits.openMs);
    m_answered = m_last.has_value();
    if (!m_answered)
        return;

    QDBusMessage ask = QDBusMessage::createMethodCall(
        QString::fromLatin1(GnomeDisplayConfigService), Path,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << Interface << QStringLiteral("ApplyMonitorsConfigAllowed");
    const QDBusMessage reply = m_bus.call(ask, QDBus::Block, m_limits.openMs);
    // An older mutter without the property lets programs change modes.
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("v")) {
        const QVariant allowed = qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
        if (allowed.typeId() == QMetaType::Bool)
            m_allowed = allowed.toBool();
    }
}

std::optional<gnome::State> GnomeDisplayDriver::readState(int timeoutMs)
{
    if (!m_bus.isConnected() || timeoutMs <= 0)
        return std::nullopt;
    const QDBusMessage reply =
        m_bus.call(methodCall(QStringLiteral("GetCurrentState")), QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != StateSignature)
        return std::nullopt;
    return parseState(reply);
}

std::optional<gnome::State> GnomeDisplayDriver::reading()
{
    if (!m_bus.isConnected()) {
        m_last.reset();
        return std::nullopt;
    }
    const QDBusMessage reply =
        m_bus.call(methodCall(QStringLiteral("GetCurrentState")), QDBus::Block, m_limits.readMs);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == StateSignature) {
        m_last = parseState(reply);
        return m_last;
    }
    // Too slow an answer: mutter is there but busy, and nothing of ours has changed the screen
    // since the last reading. Any other failure: mutter, or the bus, has gone.
    const bool slow = reply.type() == QDBusMessage::ErrorMessage &&
                      (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                       reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
    if (!slow)
        m_last.reset();
    return m_last;
}

bool GnomeDisplayDriver::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    if (modeNumber < 0)
        return false;
    if (modeNumber == 0 || !m_haveRecords) {
        m_haveRecords = true;
        const std::optional<gnome::State> state = reading();
        m_records = state ? gnome::listModes(*state, m_bitsPerPixel) : std::vector<ModeRecord>{};
    }
    if (static_cast<size_t>(modeNumber) >= m_records.size())
        return false;
    record = m_records[static_cast<size_t>(modeNumber)];
    return true;
}

CurrentDisplayMode GnomeDisplayDriver::currentMode()
{
    const std::optional<gnome::State> state = reading();
    return state ? gnome::currentValues(*state, m_bitsPerPixel) : CurrentDisplayMode{};
}

DisplayChangeResult
GnomeDisplayDriver::apply(const std::function<gnome::SwitchPlan(const gnome::State &)> &plan)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return m_limits.switchMs - static_cast<int>(clock.elapsed()); };
    m_last.reset(); // whatever happens, the screen may change from here on
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<gnome::State> fresh = readState(left());
        if (!fresh)
            return DisplayChangeResult::Failed;
        const gnome::SwitchPlan planned = plan(*fresh);
        if (planned.result != DisplayChangeResult::Successful)
            return planned.result;
        if (left() <= 0)
            return DisplayChangeResult::Failed;
        QDBusMessage call = methodCall(QStringLiteral("ApplyMonitorsConfig"));
        call << fresh->serial << TemporaryMethod << QVariant::fromValue(toBus(planned.layout))
             << QVariantMap();
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, left());
        if (reply.type() == QDBusMessage::ReplyMessage)
            return DisplayChangeResult::Successful;
        const gnome::Answer answer = gnome::classifyError(S(reply.errorName()),
                                                          S(reply.errorMessage()));
        if (answer != gnome::Answer::Stale)
            return resultOf(answer);
    }
    return DisplayChangeResult::Failed; // stale twice: the screen is changing under us
}

DisplayChangeResult GnomeDisplayDriver::changeMode(const ModeRecord &record)
{
    if (!m_bus.isConnected())
        return DisplayChangeResult::Failed;
    if (!m_allowed)
        return DisplayChangeResult::Refused;
    // Mutter is asked first: with no mutter there is no display, whatever the record.
    const gnome::ListedMode *listed = gnome::listedMode(record);
    return apply([&](const gnome::State &state) {
        return listed ? gnome::planSwitch(state, *listed)
                      : gnome::SwitchPlan{DisplayChangeResult::BadMode, {}};
    });
}

DisplayConfiguration GnomeDisplayDriver::captureConfiguration()
{
    const std::optional<gnome::State> state = reading();
    if (!state)
        return {};
    gnome::Layout layout = gnome::layoutInForce(*state);
    if (layout.empty())
        return {};
    return {true, DriverToken::of(gnome::Arrangement{std::move(layout)})};
}

DisplayChangeResult
GnomeDisplayDriver::restoreConfiguration(const DisplayConfiguration &configuration)
{
    const gnome::Arrangement *arrangement = configuration.driver.as<gnome::Arrangement>();
    if (!m_bus.isConnected() || !configuration.valid || !arrangement)
        return DisplayChangeResult::Failed;
    if (!m_allowed)
        return DisplayChangeResult::Refused;
    return apply([&](const gnome::State &state) {
        return gnome::SwitchPlan{gnome::checkLayout(state, arrangement->layout),
                                 arrangement->layout};
    });
}

bool GnomeDisplayDriver::allowsModeChanges()
{
    return m_allowed;
}

std::optional<int64_t> GnomeDisplayDriver::refreshMilliHz(const ModeRecord &record) const
{
    const gnome::ListedMode *listed = gnome::listedMode(record);
    if (!listed || gnome::wholeHz(listed->refreshHz) == 0)
        return std::nullopt;
    return std::llround(listed->refreshHz * 1000.0);
}
