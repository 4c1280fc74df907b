#pragma once
// A component: a model that handles its messages one at a time on the GLib main
// context, fed by Sender<Msg> from any thread. The model must provide
// `using Msg = ...;` and `void update(Msg)`.

#include "component/sender.hpp"

#include <concepts>
#include <memory>
#include <utility>

namespace glimgate::component {

template <class Model>
class Component {
public:
    using Msg = typename Model::Msg;

    // `init` receives the component's own sender and returns the model. Messages sent
    // during initialisation are handled after it has returned. The constraint keeps
    // the template from standing in for the move constructor, which clang-tidy 14
    // does not see.
    template <std::invocable<Sender<Msg>> Init>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
    explicit Component(Init&& init) {
        model_ = std::forward<Init>(init)(mailbox_.sender());
        mailbox_.start([this](Msg msg) { model_->update(std::move(msg)); });
    }

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    ~Component() {
        mailbox_.close();
        model_.reset();
    }

    Sender<Msg> sender() const { return mailbox_.sender(); }
    Model& model() { return *model_; }

private:
    Mailbox<Msg> mailbox_;
    std::unique_ptr<Model> model_;
};

}  // namespace glimgate::component
