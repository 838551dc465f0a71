// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <mpv/client.h>
#include <optional>
#include <vector>

namespace kavelo {

// A client of an mpv core, on the GUI thread. Requests go out asynchronously,
// each under an id of its own, and their replies are awaited until a
// deadline. Every other event goes to onEvent: as it comes, through one
// queued call per batch of the core's wakeups, or while a reply is awaited.
// The client owns the core: it destroys it when it goes, and a render
// context of the core must be freed before then.
class MpvClient {
public:
    struct Reply {
        bool done = false;
        int error = 0;
        QVariant value;
    };

    // whileWaiting runs between two looks for events in a wait: mpv waits for
    // each frame it hands over to be taken.
    MpvClient(mpv_handle* mpv, std::function<void(const mpv_event&)> onEvent, std::function<void()> whileWaiting);
    ~MpvClient();
    MpvClient(const MpvClient&) = delete;
    MpvClient& operator=(const MpvClient&) = delete;

    // Changes of the property come to onEvent under id.
    void observe(uint64_t id, const char* name, mpv_format format);

    // Requests: each returns the id to await its reply by.
    uint64_t command(std::initializer_list<const char*> words);
    uint64_t get(const char* name);
    uint64_t setFlag(const char* name, bool value);
    // Requests whose reply nobody awaits.
    void setFlagUnawaited(const char* name, bool value);
    void setNumberUnawaited(const char* name, double value);
    void setTextUnawaited(const char* name, const QByteArray& value);

    // The replies to requests, in their order; none unless all came by the deadline.
    std::optional<std::vector<Reply>> await(const std::vector<uint64_t>& ids, QDeadlineTimer deadline);
    // Whether done turned true by the deadline. Waits on mpv directly, not in
    // a nested Qt event loop, so no timer or other handler of ours runs in between.
    bool waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline);

private:
    static void onWakeup(void* client);
    void handleEvents();
    void handle(const mpv_event& event);
    void answered(const mpv_event& event, QVariant value);
    // A request under a new id; send makes it with that id and returns mpv's error code.
    uint64_t request(const std::function<int(uint64_t)>& send);

    mpv_handle* m_mpv;
    std::function<void(const mpv_event&)> m_onEvent;
    std::function<void()> m_whileWaiting;
    // Id 0 is for requests whose reply nobody awaits.
    uint64_t m_nextRequest = 1;
    std::map<uint64_t, Reply> m_replies;
    QObject m_receiver; // queued wakeups land here and die with it
    std::atomic<bool> m_wakeupPosted = false;
};

} // namespace kavelo
