/*
 * Carries one list item from the list where the press began to whatever accepts it. The
 * constructor packs the source's serial and the item's index into a MIME record, and moveTo keeps
 * the target under the pointer told of enter, move and leave. drop or cancel ends the drag, and
 * until then FTarget holds the target last told.
 */
#include "controls/ui/list_drag.h"

#include <QApplication>
#include <QByteArray>

namespace {

TListDrag* g_current = nullptr;

}  // namespace

TListDrag::TListDrag(QWidget* source, uint64_t serial, int32_t index) : FSource(source)
{
    FData.setData(QString::fromLatin1(kListItemMime),
                  QByteArray::number(qulonglong(serial)) + ' ' + QByteArray::number(index));
    g_current = this;
}

TListDrag::~TListDrag()
{
    if (g_current == this) g_current = nullptr;
}

TListDrag* TListDrag::Current() { return g_current; }

bool TListDrag::Decode(const QMimeData& data, uint64_t& serial, int32_t& index)
{
    const QList<QByteArray> parts = data.data(QString::fromLatin1(kListItemMime)).split(' ');
    if (parts.size() != 2) return false;
    bool ok1 = false, ok2 = false;
    serial = parts[0].toULongLong(&ok1);
    index = parts[1].toInt(&ok2);
    return ok1 && ok2;
}

QWidget* TListDrag::TargetAt(QPoint global, IListDropTarget** target)
{
    *target = nullptr;
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
        if (auto* t = dynamic_cast<IListDropTarget*>(w)) {
            // A disabled target ends the search: the drop does not fall through to a parent that
            // takes drops.
            if (!w->isEnabled()) return nullptr;
            *target = t;
            return w;
        }
        if (w->isWindow()) break;
    }
    return nullptr;
}

void TListDrag::leaveTarget()
{
    if (QWidget* w = FTarget) {
        if (auto* t = dynamic_cast<IListDropTarget*>(w)) t->ListDragOver(*this, w->mapFromGlobal(FGlobal), ldsLeave);
    }
    FTarget = nullptr;
    FAccepted = false;
}

void TListDrag::moveTo(QPoint global, Qt::KeyboardModifiers mods)
{
    FGlobal = global;
    FModifiers = mods;
    IListDropTarget* t = nullptr;
    QWidget* w = TargetAt(global, &t);
    if (w != FTarget) {
        leaveTarget();
        if (w == nullptr) return;
        FTarget = w;
        FAccepted = t->ListDragOver(*this, w->mapFromGlobal(global), ldsEnter);
        return;
    }
    if (w) FAccepted = t->ListDragOver(*this, w->mapFromGlobal(global), ldsMove);
}

bool TListDrag::drop(QPoint global, Qt::KeyboardModifiers mods)
{
    // Asking once more at the release point keeps a stale answer from an earlier move from
    // deciding the drop.
    moveTo(global, mods);
    QWidget* w = FTarget;
    if (w == nullptr || !FAccepted) {
        cancel();
        return false;
    }
    auto* t = dynamic_cast<IListDropTarget*>(w);
    // Cleared before the call, so the target taking the drop gets no ldsLeave and must reset its
    // own drag state.
    FTarget = nullptr;
    FAccepted = false;
    t->ListDragDrop(*this, w->mapFromGlobal(global));
    return true;
}

void TListDrag::cancel() { leaveTarget(); }
