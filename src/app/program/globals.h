#pragma once
// The application's named globals (settings, updates, the keyring, the documents list, ...): one registry
// on the application object. Each global is optional and replaced whole; all of them live on the UI
// thread. Observers of a global are told after the current update ends (through a queued call), so they
// see the changed value, and a subscription ends with the object that observes.

#include <QObject>
#include <QPointer>

#include <any>
#include <cstdint>
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olvik {

class Globals : public QObject {
    Q_OBJECT

public:
    // The registry of the running application, made with it on first use.
    static Globals& of_app();

    template <typename T>
    const T* get() const {
        check_thread();
        auto found = values_.find(typeid(T));
        return found == values_.end() ? nullptr : std::any_cast<T>(&found->second);
    }

    // Installs `value` in place of any earlier one and notifies the global's observers.
    template <typename T>
    T& set(T value) {
        check_thread();
        std::any& slot = values_[typeid(T)];
        slot = std::move(value);
        notify<T>();
        return *std::any_cast<T>(&slot);
    }

    // The installed global for changing in place; the caller notifies. Null when absent.
    template <typename T>
    T* get_mut() {
        check_thread();
        auto found = values_.find(typeid(T));
        return found == values_.end() ? nullptr : std::any_cast<T>(&found->second);
    }

    template <typename T>
    void remove() {
        check_thread();
        if (values_.erase(typeid(T)) > 0) notify<T>();
    }

    // Queues one call of every observer of T for when the current update ends; several notifications
    // before then make one call.
    template <typename T>
    void notify() {
        queue(typeid(T));
    }

    // Calls `changed` after each update that changed T, for as long as `owner` lives.
    template <typename T>
    void observe(QObject* owner, std::function<void()> changed) {
        check_thread();
        observers_.push_back(Observer{typeid(T), owner, std::move(changed)});
    }

private:
    struct Observer {
        std::type_index type;
        QPointer<QObject> owner;
        std::function<void()> changed;
    };

    explicit Globals(QObject* app);
    void check_thread() const;
    void queue(std::type_index type);
    void deliver();

    std::unordered_map<std::type_index, std::any> values_;
    std::vector<Observer> observers_;
    std::unordered_set<std::type_index> pending_;
    bool delivery_queued_ = false;
};

}  // namespace olvik
