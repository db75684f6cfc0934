// Dragging an item of one of the program's lists onto a list or a button: the drag stays inside the
// program and is carried by the list the press began in, which keeps receiving the pointer until
// the release. The item travels as a private MIME record naming the source list (by its serial)
// and the item's index; whatever lies under the pointer and takes list drops (IListDropTarget) is
// asked whether it accepts, and receives the drop when it did.
#pragma once

#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

inline constexpr const char* kListItemMime = "application/x-kestrova-list-item";

enum TListDragState : uint8_t { ldsEnter, ldsMove, ldsLeave };

class TListDrag;

class IListDropTarget {
public:
    virtual ~IListDropTarget() = default;
    // Whether a drop at local would be taken; called on entering, on every move and on leaving.
    virtual bool ListDragOver(const TListDrag& drag, QPoint local, TListDragState state) = 0;
    virtual void ListDragDrop(const TListDrag& drag, QPoint local) = 0;
};

class TListDrag {
public:
    // The drag of item index of the list with the given serial; source receives the pointer.
    TListDrag(QWidget* source, uint64_t serial, int32_t index);
    ~TListDrag();
    TListDrag(const TListDrag&) = delete;
    TListDrag& operator=(const TListDrag&) = delete;

    // The drag under way in the program, nullptr when none.
    static TListDrag* Current();

    const QMimeData& mimeData() const { return FData; }
    QWidget* source() const { return FSource; }
    // The record's list serial and index; false when the data is not an item record.
    static bool Decode(const QMimeData& data, uint64_t& serial, int32_t& index);

    Qt::KeyboardModifiers modifiers() const { return FModifiers; }
    QPoint globalPos() const { return FGlobal; }
    // The pointer moved: the target under it is told (left, entered, moved).
    void moveTo(QPoint global, Qt::KeyboardModifiers mods);
    // The button went up: the target takes the drop when it accepted the last move. True when
    // something took it.
    bool drop(QPoint global, Qt::KeyboardModifiers mods);
    // Ends without a drop; the target is told the drag left.
    void cancel();
    // The widget whose target last answered, nullptr for none.
    QWidget* target() const { return FTarget; }
    bool accepted() const { return FAccepted; }

    // The drop target under a global point (the widget there or one of its parents).
    static QWidget* TargetAt(QPoint global, IListDropTarget** target);

private:
    void leaveTarget();

    QPointer<QWidget> FSource;
    QMimeData FData;
    QPointer<QWidget> FTarget;
    bool FAccepted = false;
    QPoint FGlobal;
    Qt::KeyboardModifiers FModifiers;
};
