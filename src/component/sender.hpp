#pragma once
// The input side of a component: a cheap, cloneable, thread-safe sender that never
// blocks, and the mailbox that delivers messages one at a time, in order, on the
// GLib main context that created it.

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace glimgate::component {

namespace detail {

template <class Msg>
struct Inbox {
    std::mutex mutex;
    std::deque<Msg> items;
    bool open = true;
    bool scheduled = false;
    GMainContext* context = nullptr;   // owned reference
    std::function<void(Msg)> handler;  // touched only on the context's thread
    // Keeps the inbox alive while idle sources hold it. GLib hands a source's data to the
    // context's thread under a lock sanitizers cannot see, so the data is the inbox itself
    // (allocated on that thread) and everything it carries is read under the inbox's mutex.
    std::shared_ptr<Inbox> held_by_sources;
    int sources = 0;

    ~Inbox() {
        if (context) g_main_context_unref(context);
    }

    // Called with the mutex held.
    void schedule(const std::shared_ptr<Inbox>& self) {
        if (scheduled) return;
        scheduled = true;
        held_by_sources = self;
        ++sources;
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, &Inbox::dispatch_one, self.get(), &Inbox::release);
        g_source_attach(source, context);
        g_source_unref(source);
    }

    static void release(gpointer data) {
        auto* inbox = static_cast<Inbox*>(data);
        std::shared_ptr<Inbox> last;  // dropped after the mutex is unlocked
        std::lock_guard lock(inbox->mutex);
        if (--inbox->sources == 0) last.swap(inbox->held_by_sources);
    }

    // One message per dispatch, so drawing and input interleave with a burst of messages.
    static gboolean dispatch_one(gpointer data) {
        auto* inbox = static_cast<Inbox*>(data);
        std::unique_lock lock(inbox->mutex);
        // Until a handler is installed, messages wait in the queue.
        if (!inbox->open || inbox->items.empty() || !inbox->handler) {
            inbox->scheduled = false;
            return G_SOURCE_REMOVE;
        }
        Msg msg = std::move(inbox->items.front());
        inbox->items.pop_front();
        const bool more = !inbox->items.empty();
        if (!more) inbox->scheduled = false;
        lock.unlock();
        inbox->handler(std::move(msg));  // may close the mailbox; the source still holds the inbox
        return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
};

}  // namespace detail

template <class Msg>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::Inbox<Msg>> inbox) : inbox_(std::move(inbox)) {}

    // False when the receiving component is gone; the message is then dropped.
    bool send(Msg msg) const {
        if (!inbox_) return false;
        std::lock_guard lock(inbox_->mutex);
        if (!inbox_->open) return false;
        inbox_->items.push_back(std::move(msg));
        inbox_->schedule(inbox_);
        return true;
    }

private:
    std::shared_ptr<detail::Inbox<Msg>> inbox_;
};

// Receives on the thread-default main context of the thread that creates it.
template <class Msg>
class Mailbox {
public:
    Mailbox() : inbox_(std::make_shared<detail::Inbox<Msg>>()) {
        GMainContext* context = g_main_context_get_thread_default();
        inbox_->context = g_main_context_ref(context ? context : g_main_context_default());
    }
    explicit Mailbox(std::function<void(Msg)> handler) : Mailbox() { start(std::move(handler)); }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;
    ~Mailbox() { close(); }

    Sender<Msg> sender() const { return Sender<Msg>(inbox_); }

    // Installs the handler; messages sent before this are delivered after it, in order.
    void start(std::function<void(Msg)> handler) {
        std::lock_guard lock(inbox_->mutex);
        inbox_->handler = std::move(handler);
        if (!inbox_->items.empty()) inbox_->schedule(inbox_);
    }

    // Drops queued messages; later sends report failure.
    void close() {
        std::function<void(Msg)> handler;
        std::deque<Msg> dropped;
        {
            std::lock_guard lock(inbox_->mutex);
            inbox_->open = false;
            dropped.swap(inbox_->items);
            handler.swap(inbox_->handler);
        }
    }

private:
    std::shared_ptr<detail::Inbox<Msg>> inbox_;
};

}  // namespace glimgate::component
