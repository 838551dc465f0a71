// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvClient.h"

#include "media/MpvLibrary.h"

#include <algorithm>

namespace kavelo {

namespace {
// How long one look for the core's events may block: between two looks
// whileWaiting runs and the deadline is checked.
constexpr double pollSeconds = 0.002;

// Copies a node into Qt's types, since mpv's memory behind it lasts only as long as the event.
// Maps are copied recursively; a format not listed, such as an array or no value, gives an invalid
// QVariant.
QVariant nodeValue(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        // Kept as raw bytes, undecoded: mpv's strings, file names among them, need not be valid
        // UTF-8.
        return QByteArray(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeValue(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}
}

MpvClient::MpvClient(mpv_handle* mpv, std::function<void(const mpv_event&)> onEvent, std::function<void()> whileWaiting)
    : m_mpv(mpv), m_onEvent(std::move(onEvent)), m_whileWaiting(std::move(whileWaiting))
{
    // Comes last: onWakeup may run on another thread from here on, and uses m_receiver and
    // m_wakeupPosted.
    libmpv().set_wakeup_callback(m_mpv, onWakeup, this);
}

MpvClient::~MpvClient()
{
    // Before the core goes, so that its shutdown cannot call back into a client being destroyed.
    libmpv().set_wakeup_callback(m_mpv, nullptr, nullptr);
    libmpv().terminate_destroy(m_mpv);
}

void MpvClient::observe(uint64_t id, const char* name, mpv_format format)
{
    // A change is sorted by its event type, not looked up in m_replies, so id may equal a
    // request's without a clash.
    libmpv().observe_property(m_mpv, id, name, format);
}

// Called on one of mpv's threads: hand over to the GUI thread, once per batch.
void MpvClient::onWakeup(void* client)
{
    auto* self = static_cast<MpvClient*>(client);
    if (!self->m_wakeupPosted.exchange(true))
        QMetaObject::invokeMethod(&self->m_receiver, [self] { self->handleEvents(); }, Qt::QueuedConnection);
}

void MpvClient::handleEvents()
{
    // Cleared before the queue is drained: an event arriving during the loop then posts another
    // call. Cleared afterwards, a wakeup just after the last empty look would be lost.
    m_wakeupPosted = false;
    for (;;) {
        const mpv_event* event = libmpv().wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        // The event is valid only until the next wait_event, so it is dealt with before the loop
        // goes on.
        handle(*event);
    }
}

void MpvClient::handle(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        answered(event, nodeValue(static_cast<const mpv_event_command*>(event.data)->result));
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        answered(event, property->format == MPV_FORMAT_NODE ? nodeValue(*static_cast<mpv_node*>(property->data))
                                                             : QVariant());
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        answered(event, {});
        break;
    default:
        m_onEvent(event);
        break;
    }
}

void MpvClient::answered(const mpv_event& event, QVariant value)
{
    const auto reply = m_replies.find(event.reply_userdata);
    // No entry means nobody waits: the request went out under id 0, or await gave up on it.
    if (reply == m_replies.end())
        return;
    reply->second = Reply{true, event.error, std::move(value)};
}

bool MpvClient::waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline)
{
    // done is asked before the deadline, so a condition already met succeeds even when the time is
    // up.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        m_whileWaiting();
        const mpv_event* event = libmpv().wait_event(m_mpv, pollSeconds);
        if (event->event_id != MPV_EVENT_NONE)
            handle(*event);
    }
    return true;
}

uint64_t MpvClient::request(const std::function<int(uint64_t)>& send)
{
    const uint64_t id = m_nextRequest++;
    const int error = send(id);
    // A request refused at once gets no reply event, so it is stored as done with its error;
    // otherwise await would sit out the whole deadline.
    m_replies[id] = error < 0 ? Reply{true, error, {}} : Reply{};
    return id;
}

uint64_t MpvClient::command(std::initializer_list<const char*> words)
{
    std::vector<const char*> args(words);
    // mpv finds the end of the arguments by a null pointer.
    args.push_back(nullptr);
    return request([&](uint64_t id) { return libmpv().command_async(m_mpv, id, args.data()); });
}

uint64_t MpvClient::get(const char* name)
{
    return request([&](uint64_t id) { return libmpv().get_property_async(m_mpv, id, name, MPV_FORMAT_NODE); });
}

uint64_t MpvClient::setFlag(const char* name, bool value)
{
    // MPV_FORMAT_FLAG is read through a pointer to int, not bool.
    int flag = value;
    return request([&](uint64_t id) { return libmpv().set_property_async(m_mpv, id, name, MPV_FORMAT_FLAG, &flag); });
}

void MpvClient::setFlagUnawaited(const char* name, bool value)
{
    int flag = value;
    libmpv().set_property_async(m_mpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvClient::setNumberUnawaited(const char* name, double value)
{
    libmpv().set_property_async(m_mpv, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvClient::setTextUnawaited(const char* name, const QByteArray& value)
{
    // MPV_FORMAT_STRING takes the address of a char pointer, not the pointer itself.
    const char* text = value.constData();
    libmpv().set_property_async(m_mpv, 0, name, MPV_FORMAT_STRING, &text);
}

std::optional<std::vector<MpvClient::Reply>> MpvClient::await(const std::vector<uint64_t>& ids, QDeadlineTimer deadline)
{
    const bool answered = waitUntil(
        [&] { return std::all_of(ids.begin(), ids.end(), [&](uint64_t id) { return m_replies[id].done; }); }, deadline);
    std::vector<Reply> replies;
    // Entries are removed even after a timeout, so a late reply is dropped by answered. Each id
    // must therefore come from a request and be awaited once. A reply carrying an error still
    // counts as an answer.
    for (const uint64_t id : ids)
        replies.push_back(m_replies.extract(id).mapped());
    if (!answered)
        return std::nullopt;
    return replies;
}

} // namespace kavelo
