// Every open and save dialog of the program: the window system's file dialog in its own widgets
// (so that it can hold a preview), with the filters, default extension and options of its kind;
// the dialogs of documents, images and recordings show a preview of the selected file beside the
// list, decoded on a worker thread so that no file ever holds the dialog up.
#pragma once

#include <QFileDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "shell/file_dialog_kinds.h"

class QCheckBox;
class QLabel;
class TPreviewFrame;

class TPreviewFileDialog : public QFileDialog {
public:
    TPreviewFileDialog(QWidget* parent, TOpenFilterType kind);
    ~TPreviewFileDialog() override;

    TOpenFilterType kind() const { return m_kind; }
    // The 1-based index of the chosen filter.
    int filterIndex() const;
    void setFilterIndex(int index);
    // The check box of the recording dialogs ("open paused", "protected"); nullptr for others.
    QCheckBox* addOptionBox(const QString& caption);
    QCheckBox* optionBox() const { return m_option; }
    TPreviewFrame* previewFrame() const { return m_frame; }

    void accept() override;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A folder's name typed in the name box enters that folder, a name with * or ? lists the files
    // it matches; whether the typed text was one of those.
    bool followTypedName();
    void typeChanged(const QString& filter);
    void followFilterSuffix();
    TOpenFilterType m_kind;
    TPreviewFrame* m_frame = nullptr;
    QCheckBox* m_option = nullptr;
};

// The preview beside the list: the thumbnail in a 128 x 128 box, the picture's size and the file's
// time, and the switch that turns the preview off.
class TPreviewFrame : public QWidget {
public:
    explicit TPreviewFrame(QWidget* parent);
    ~TPreviewFrame() override;
    void showFile(const QString& path);
    bool previewOn() const;
    void setPreviewOn(bool on);
    bool hasPreview() const { return !m_image.isNull(); }
    // Whether the box and labels are enabled: a file's picture was read.
    bool previewEnabled() const { return m_box->isEnabled(); }
    QString sizeText() const;
    QString timeText() const;
    // Whether a decode is still running (tests wait on it).
    bool busy() const { return m_busy; }
    QCheckBox* checkBox() const { return m_check; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void reload();
    void enablePreview(bool on);
    void setPreview(const QImage& image, int w, int h);
    void clearPreview(bool plain);
    QWidget* m_box = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_time = nullptr;
    QCheckBox* m_check = nullptr;
    QString m_path;
    QImage m_image;
    bool m_busy = false;
    // Raised with every selection, so that a decode of a file no longer selected is dropped.
    std::shared_ptr<uint64_t> m_generation;
};

// The one routine of every file dialog. folder and filterIndex are optional: in, where the dialog
// starts; out, the chosen filter and the folder of the chosen file (with its trailing separator).
// False when cancelled (nothing changed) or when an opened file does not exist.
bool ExecuteFileDialog(QWidget* parent, std::string& path, TOpenFilterType kind, const std::string& defaultName,
                       std::string* folder = nullptr, int* filterIndex = nullptr);
// The recording dialogs with their check box: open paused, or save protected.
bool ExecuteEventOpenDialog(QWidget* parent, std::string& path, bool& paused, const std::string& defaultName,
                            std::string* folder = nullptr, int* filterIndex = nullptr);
bool ExecuteEventSaveDialog(QWidget* parent, std::string& path, bool& protect, const std::string& defaultName,
                            std::string* folder = nullptr, int* filterIndex = nullptr);
