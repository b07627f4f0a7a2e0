#include "services/shared_read.h"

namespace {

// Who waits on the loads of one read that run now, and the owner of their
// requests: it goes, and they end, once no one is left who asked.
class Askers : public QObject {
public:
    void add(const RequestScope::Owner &asker)
    {
        ++_loads;
        if (!asker.isOwned()) {
            _kept = true;
            return;
        }
        if (const QObject *screen = asker.object()) {
            ++_waiting;
            connect(screen, &QObject::destroyed, this, [this] {
                --_waiting;
                goWhenUnwanted();
            });
        }
        goWhenUnwanted();  // an asker that went already wants nothing
    }

    // One load ended; true when none runs any more.
    bool end() { return --_loads == 0; }

private:
    void goWhenUnwanted()
    {
        if (_waiting == 0 && !_kept)
            delete this;
    }

    int _loads = 0;
    int _waiting = 0;
    bool _kept = false;
};

}  // namespace

SharedRead::Load::Load(QObject *askers, const RequestScope::Owner &asker) : _askers(askers), _owner(askers)
{
    static_cast<Askers *>(askers)->add(asker);
}

SharedRead::Load::~Load()
{
    auto *askers = static_cast<Askers *>(_askers.data());
    if (askers && askers->end())
        delete askers;
}

SharedRead::~SharedRead()
{
    delete _askers.data();
}

SharedRead::Load SharedRead::begin()
{
    const RequestScope::Owner asker = RequestScope::take();
    if (!_askers)
        _askers = new Askers;
    return Load(_askers.data(), asker);
}
