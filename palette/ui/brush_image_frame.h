// The brush picture strip: the nib on the left (its handles set the radius, the minimum radius,
// the aspect and the rotation unless the strip is read-only) and a sample stroke of the brush
// beside it. The event frame shows the played brush in it, read-only.
#pragma once

#include <QWidget>

#include <functional>

class QImage;
class TAspectRotation;
class TBrushStrokePreview;
class TPaintParam;

// The nib of param drawn into img as the brush options show it (heavy body grey, light rim grey,
// white around), at scale view pixels a nib pixel; with gradient its density falloff (the mapping
// view) instead of its radii.
void PaintNibPreview(const TPaintParam& param, QImage& img, float scale, bool gradient);

class TFrameOptBrushImage : public QWidget {
public:
    static constexpr int kHeight = 74, kNibWidth = 74;

    explicit TFrameOptBrushImage(QWidget* parent = nullptr);

    TAspectRotation* AspRot() const { return FAspRot; }
    TBrushStrokePreview* StrokePreview() const { return FStrokePreview; }
    std::function<void()> OnChange;

    // A strip that only shows: its nib takes no input.
    void setReadOnly(bool on);
    // The nib control's largest radius follows the brush family.
    void changePaintMode(uint8_t pm);
    void changePaintParam(const TPaintParam& param);
    // The brush whose nib (and, with updatePreview, whose sample stroke) the strip shows; it
    // must live as long as the strip shows it.
    void setShapeImage(const TPaintParam& param, bool updatePreview);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TAspectRotation* FAspRot = nullptr;
    TBrushStrokePreview* FStrokePreview = nullptr;
    const TPaintParam* FPaintParam = nullptr;
};
