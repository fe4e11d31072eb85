#pragma once

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

// The information ticker: one line of text scrolling from the right edge to the left
// until it has gone, then it reports the end of the pass and stops.
//
// An idle client spends its time here, so a step costs little: the text is drawn once
// into a picture, a step repaints only the band the text covers, and nothing moves
// while the ticker cannot be seen (hidden, or its window minimized): the pass waits
// where it was and goes on when the ticker is shown again.
class InfoTicker : public QWidget
{
    Q_OBJECT

public:
    explicit InfoTicker(QWidget *parent = nullptr);

    // A pass is under way, also while it waits for the ticker to be seen again.
    bool Running() const { return m_passing; }
    // The scroll timer runs: a pass is under way and the ticker can be seen.
    bool Ticking() const { return m_step.isActive(); }
    const QString &Text() const { return m_text; }
    // x of the text's left edge.
    int Offset() const { return m_offset; }
    // Starts a pass with the text from the right edge.
    void Start(const QString &text);
    void Stop();

    // One step of the scroll; the pass ends when the text has left on the left.
    void Step();

    QSize sizeHint() const override;

    // The scroll's step: 6 pixels every 90 ms (about 67 pixels a second, the pace of the
    // old 2 pixels every 30 ms), the step and delay a browser's marquee uses by default.
    // Each repaint costs wake-ups of the GUI and X event threads, a paint and a flush to
    // the display whatever its size, so fewer, larger steps keep an idle client idle.
    static constexpr int StepMs = 90;
    static constexpr int StepPixels = 6;

Q_SIGNALS:
    void PassFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Draws the text into m_strip, at the height and pixel ratio of the widget.
    void RenderStrip();
    // Runs the timer when a pass is under way and the ticker can be seen.
    void FollowVisibility();
    // The part of the widget the text covers at an offset.
    QRect TextRect(int offset) const;

    QString m_text;
    QPixmap m_strip;
    int m_offset = 0;
    bool m_passing = false;
    bool m_seen = false; // shown, and not hidden since (by its own hide, a parent's or a minimize)
    QTimer m_step;
};
