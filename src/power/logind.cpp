/*
 * Turns each power question or request into one asynchronous D-Bus call to logind that ends in a
 * reply or a PowerFailure. The client's two methods go through start_call, which starts the
 * deadline, gets the client's connection and then sends the message. A PendingCall settles the
 * race between reply, connection failure and timeout, so its owner hears at most once. State holds
 * what the calls share: the connection, the callers waiting for it and weak references by which
 * the destructor drops running calls. The two free functions build rounds of questions on top and
 * repeat them with growing pauses.
 */
#include "power/logind.hpp"

#include <fmt/format.h>
#include <gio/gio.h>
#include <giomm/cancellable.h>
#include <giomm/dbusconnection.h>
#include <giomm/dbuserrorutils.h>
#include <glibmm/main.h>

#include <memory>
#include <string>
#include <utility>

namespace glimgate::power {

namespace {

constexpr const char* logind_name = "org.freedesktop.login1";
constexpr const char* logind_path = "/org/freedesktop/login1";
constexpr const char* manager_interface = "org.freedesktop.login1.Manager";

struct Methods {
    const char* ask;
    const char* act;
};

// The pointers are to string literals, so start_call may keep them until a connection is made. An
// action without its own case comes out as PowerOff, so a new one needs a case here.
Methods methods(PowerAction action) {
    switch (action) {
        case PowerAction::Suspend: return {"CanSuspend", "Suspend"};
        case PowerAction::Reboot: return {"CanReboot", "Reboot"};
        case PowerAction::PowerOff: break;
    }
    return {"CanPowerOff", "PowerOff"};
}

using Connection = Glib::RefPtr<Gio::DBus::Connection>;
using ConnectResult = std::variant<Connection, PowerFailure>;
using Reply = std::variant<Glib::VariantContainerBase, PowerFailure>;

// The :g format drops trailing zeros: 10000 ms reads "10 s" and 2500 ms reads "2.5 s".
PowerFailure no_answer(std::chrono::milliseconds limit) {
    return {PowerErrorKind::NoAnswer,
            fmt::format("logind did not answer within {:g} s", static_cast<double>(limit.count()) / 1000.0)};
}

PowerFailure bus_no_answer(std::chrono::milliseconds limit) {
    return {PowerErrorKind::NoAnswer,
            fmt::format("the system bus did not answer within {:g} s", static_cast<double>(limit.count()) / 1000.0)};
}

// giomm's ErrorUtils::get_remote_error never frees the name GLib hands it, leaking it on every refusal.
std::string remote_error_name(const Glib::Error& error) {
    const std::unique_ptr<gchar, decltype(&g_free)> name(g_dbus_error_get_remote_error(error.gobj()), &g_free);
    return name ? std::string(name.get()) : std::string();
}

// Local GIO errors are told apart first, then the D-Bus error name decides; what matches neither
// becomes Failed with the message as its reason.
PowerFailure failure_from(const Glib::Error& error, std::chrono::milliseconds limit) {
    if (error.matches(G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return no_answer(limit);
    if (error.matches(G_IO_ERROR, G_IO_ERROR_CLOSED))
        return {PowerErrorKind::NoBus, "the connection to the system bus was closed"};
    // Read the name before stripping: it may have to be parsed out of the very message prefix that
    // strip_remote_error removes. Stripping works on a copy because the caller's error is const.
    const std::string name = remote_error_name(error);
    Glib::Error stripped = error;
    Gio::DBus::ErrorUtils::strip_remote_error(stripped);
    const std::string message = stripped.what();
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return {PowerErrorKind::NotRunning, "logind is not running"};
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout"
        || name == "org.freedesktop.DBus.Error.TimedOut")
        return no_answer(limit);
    if (name == "org.freedesktop.DBus.Error.AccessDenied"
        || name == "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
        return {PowerErrorKind::Refused, fmt::format("not allowed ({})", message)};
    return {PowerErrorKind::Failed, message};
}

// One call racing its deadline: whichever comes first finishes it; the other finds it done.
class PendingCall {
public:
    explicit PendingCall(std::function<void(Reply)> done) : done_(std::move(done)) {}

    bool finished() const { return !done_; }
    // Connected and sent: from here on only logind can be late.
    void mark_sent() { sent_ = true; }
    bool sent() const { return sent_; }

    // Taking done_ out first makes a second finish return at once. The callback runs last, when
    // the timer and the cancellable are settled, so it may start new calls or destroy the client.
    void finish(Reply reply) {
        if (!done_) return;
        auto done = std::exchange(done_, nullptr);
        drop();
        done(std::move(reply));
    }

    // Ends the call without a word to its owner.
    void drop() {
        // Cleared before cancelling, so that the cancelled reply, which still arrives in
        // start_call's callback, finds nobody to tell.
        done_ = nullptr;
        deadline.disconnect();
        // This ends the wait but does not take back a message already sent; logind may still act
        // on it.
        cancellable->cancel();
    }

    const Glib::RefPtr<Gio::Cancellable> cancellable = Gio::Cancellable::create();
    sigc::connection deadline;

private:
    // Empty once the call is finished or dropped; finished() relies on this.
    std::function<void(Reply)> done_;
    bool sent_ = false;
};

}  // namespace

// Owned by the client; callbacks that outlive a call into it hold weak references, so a pending
// connection attempt or idle handler does not keep it alive.
struct LogindClient::State {
    std::chrono::milliseconds limit;
    Connection connection;
    Glib::RefPtr<Gio::Cancellable> connecting;  // set while a connection is being made
    std::vector<std::function<void(const ConnectResult&)>> waiting;
    // Weak, because the callbacks waiting for a connection or a reply own the calls; start_call
    // prunes the expired entries.
    std::vector<std::weak_ptr<PendingCall>> calls;
};

namespace {

using State = LogindClient::State;

void hand_out(State& state, const ConnectResult& result) {
    // The list is moved out first, since a callback may start another call and append to waiting
    // during the loop.
    auto waiting = std::exchange(state.waiting, {});
    for (auto& use : waiting) use(result);
}

// Each client has its own connection, so that closing the bus neither ends the process
// (as the shared system bus connection would) nor disturbs anybody else's calls.
void with_connection(const std::shared_ptr<State>& state, std::function<void(const ConnectResult&)> use) {
    // With an open connection, use runs before this returns. That is fine for start_call, whose
    // callback then just sends the message and gets its reply later.
    if (state->connection && !state->connection->is_closed()) return use(state->connection);
    state->connection.reset();
    state->waiting.push_back(std::move(use));
    // An attempt is already running and its result will serve this caller too.
    if (state->connecting) return;

    GError* raw_error = nullptr;
    gchar* raw_address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw_error);
    if (!raw_address) {
        const Glib::Error error(raw_error);
        // Later, like every other answer, so that no callback runs inside the call that asked.
        Glib::signal_idle().connect_once(
            [weak = std::weak_ptr(state),
             failure = PowerFailure{PowerErrorKind::NoBus, fmt::format("no system bus ({})", error.what())}] {
                // If two calls fail before the idle handler runs, the first handler answers both
                // and the second finds the list empty.
                if (const auto state = weak.lock()) hand_out(*state, failure);
            });
        return;
    }
    const std::string address = raw_address;
    g_free(raw_address);

    state->connecting = Gio::Cancellable::create();
    const std::weak_ptr<State> weak = state;
    Gio::DBus::Connection::create_for_address(
        address,
        [weak](Glib::RefPtr<Gio::AsyncResult>& async_result) {
            ConnectResult result;
            try {
                auto connection = Gio::DBus::Connection::create_for_address_finish(async_result);
                connection->set_exit_on_close(false);
                result = connection;
            } catch (const Glib::Error& error) {
                result =
                    PowerFailure{PowerErrorKind::NoBus, fmt::format("cannot reach the system bus ({})", error.what())};
            }
            const auto state = weak.lock();
            if (!state) return;
            // Reset before handing out: a callback that starts a new call while this is still set
            // would queue behind an attempt that has already ended, and wait until its deadline.
            state->connecting.reset();
            if (const auto* connection = std::get_if<Connection>(&result)) state->connection = *connection;
            hand_out(*state, result);
        },
        state->connecting,
        Gio::DBus::ConnectionFlags::AUTHENTICATION_CLIENT | Gio::DBus::ConnectionFlags::MESSAGE_BUS_CONNECTION);
}

void start_call(const std::shared_ptr<State>& state, const char* method, const Glib::VariantContainerBase& parameters,
                const Glib::VariantType& reply_type, std::function<void(Reply)> done) {
    const auto limit = state->limit;
    auto call = std::make_shared<PendingCall>(std::move(done));
    std::erase_if(state->calls, [](const auto& weak) { return weak.expired(); });
    state->calls.push_back(call);
    // Started before the connection is sought, so connecting counts against the limit. The timer
    // holds the call weakly, and returning false makes it fire once.
    call->deadline = Glib::signal_timeout().connect(
        [weak = std::weak_ptr(call), limit] {
            if (const auto call = weak.lock()) call->finish(call->sent() ? no_answer(limit) : bus_no_answer(limit));
            return false;
        },
        static_cast<unsigned>(limit.count()));

    with_connection(state, [call, method, parameters, reply_type, limit](const ConnectResult& result) {
        // The call may have timed out or been dropped while it waited. Sending it now could power
        // off a machine after the failure was already reported.
        if (call->finished()) return;
        if (const auto* failure = std::get_if<PowerFailure>(&result)) return call->finish(*failure);
        const auto connection = std::get<Connection>(result);
        call->mark_sent();
        // The D-Bus timeout starts afresh here, but the timer above does not: with a limit of
        // 10000 ms and 3 s spent connecting, logind has 7 s left.
        connection->call(
            logind_path, manager_interface, method, parameters,
            [call, connection, limit](Glib::RefPtr<Gio::AsyncResult>& async_result) {
                try {
                    call->finish(connection->call_finish(async_result));
                } catch (const Glib::Error& error) {
                    // Cancellation also lands here, after finish or drop, and is then ignored.
                    call->finish(failure_from(error, limit));
                }
            },
            call->cancellable, logind_name, static_cast<int>(limit.count()), Gio::DBus::CallFlags::NONE, reply_type);
    });
}

}  // namespace

LogindClient::LogindClient(std::chrono::milliseconds time_limit) : state_(std::make_shared<State>()) {
    state_->limit = time_limit;
}

// Calls are dropped before the connection closes, so none of them reports the closing as a
// failure.
LogindClient::~LogindClient() {
    if (state_->connecting) state_->connecting->cancel();
    state_->waiting.clear();
    for (const auto& weak : state_->calls)
        if (const auto call = weak.lock()) call->drop();
    if (state_->connection) state_->connection->close();
}

void LogindClient::ask_capability(PowerAction action, std::function<void(CapabilityResult)> done) {
    start_call(state_, methods(action).ask, Glib::VariantContainerBase(), Glib::VariantType("(s)"),
               [done = std::move(done)](Reply reply) {
                   if (auto* failure = std::get_if<PowerFailure>(&reply)) return done(std::move(*failure));
                   // The "(s)" reply type given above makes GDBus turn a reply of another shape
                   // into an error, so child 0 is a string here.
                   Glib::Variant<Glib::ustring> answer;
                   std::get<Glib::VariantContainerBase>(reply).get_child(answer, 0);
                   done(parse_capability(answer.get().raw()));
               });
}

void LogindClient::request(PowerAction action, std::function<void(ActionResult)> done) {
    // The single boolean is logind's "interactive" argument; false means a needed password prompt
    // comes back as an error instead.
    const auto without_interaction = Glib::VariantContainerBase::create_tuple(Glib::Variant<bool>::create(false));
    start_call(state_, methods(action).act, without_interaction, Glib::VariantType("()"),
               [done = std::move(done)](Reply reply) {
                   if (auto* failure = std::get_if<PowerFailure>(&reply)) return done(std::move(*failure));
                   // The empty reply says that logind took the request, not that the action is
                   // complete.
                   done(ActionAccepted{});
               });
}

void ask_offered_actions(LogindClient& client, const std::vector<PowerAction>& configured,
                         std::function<void(std::vector<PowerAction>)> done,
                         std::function<void(PowerAction, const PowerFailure&)> on_failure) {
    // Shared by the callbacks of one round and freed with the last of them, so dropped calls end
    // the round without done.
    struct Gathering {
        std::vector<PowerAction> configured;
        // One slot per configured position, so the order of replies does not matter and duplicates
        // stay apart.
        std::vector<bool> offered;
        std::size_t outstanding;
        std::function<void(std::vector<PowerAction>)> done;
        std::function<void(PowerAction, const PowerFailure&)> on_failure;
    };
    // With no questions there would be no reply to count down, and done would never run.
    if (configured.empty()) {
        Glib::signal_idle().connect_once([done = std::move(done)] { done({}); });
        return;
    }
    auto gathering = std::make_shared<Gathering>(Gathering{configured, std::vector<bool>(configured.size(), false),
                                                           configured.size(), std::move(done), std::move(on_failure)});
    for (std::size_t i = 0; i < configured.size(); ++i) {
        client.ask_capability(configured[i], [gathering, i](CapabilityResult result) {
            if (const auto* capability = std::get_if<Capability>(&result))
                gathering->offered[i] = is_offered(*capability);
            else if (gathering->on_failure)
                gathering->on_failure(gathering->configured[i], std::get<PowerFailure>(result));
            // Failures are reported before the countdown, so on_failure has heard them all when
            // done runs. Example: for PowerOff, Suspend, Reboot answered yes, yes, no in whatever
            // order, done gets PowerOff, Suspend.
            if (--gathering->outstanding > 0) return;
            std::vector<PowerAction> offered;
            for (std::size_t j = 0; j < gathering->configured.size(); ++j)
                if (gathering->offered[j]) offered.push_back(gathering->configured[j]);
            gathering->done(std::move(offered));
        });
    }
}

void keep_asking_offered_actions(const std::shared_ptr<LogindClient>& client,
                                 const std::vector<PowerAction>& configured, AskAgain again,
                                 std::function<void(std::vector<PowerAction>)> done,
                                 std::function<void(PowerAction, const PowerFailure&)> on_failure) {
    // Fresh for each round: note_failure sets it and round_done reads it once the round is
    // complete.
    auto unanswered = std::make_shared<bool>(false);
    const auto note_failure = [unanswered, on_failure](PowerAction action, const PowerFailure& failure) {
        if (failure.kind != PowerErrorKind::Refused) *unanswered = true;
        if (on_failure) on_failure(action, failure);
    };
    // Weak, because a waiting call or retry timer holding the client strongly would keep it alive.
    const std::weak_ptr<LogindClient> weak_client = client;
    auto round_done = [weak_client, configured, again, done = std::move(done), on_failure = std::move(on_failure),
                       unanswered](std::vector<PowerAction> offered) {
        done(std::move(offered));
        if (!*unanswered || again.rounds <= 0) return;
        Glib::signal_timeout().connect_once(
            [weak_client, configured, again, done, on_failure] {
                const auto alive = weak_client.lock();
                if (!alive) return;
                // Asks about all configured actions again, so done gets a full list each round.
                // The defaults wait 2, 4, 8, 16 and 32 s, making at most six rounds.
                keep_asking_offered_actions(alive, configured, AskAgain{again.first * 2, again.rounds - 1}, done,
                                            on_failure);
            },
            static_cast<unsigned>(again.first.count()));
    };
    ask_offered_actions(*client, configured, std::move(round_done), note_failure);
}

}  // namespace glimgate::power
