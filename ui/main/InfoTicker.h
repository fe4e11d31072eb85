#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// The information ticker: one line of text scrolling from the right edge to the left
// until it has gone, then it reports the end of the pass and stops.
class InfoTicker : public QWidget
{
    Q_OBJECT

public:
    explicit InfoTicker(QWidget *parent = nullptr);

    bool Running() const { return m_step.isActive(); }
    const QString &Text() const { return m_text; }
    // Starts a pass with the text from the right edge.
    void Start(const QString &text);
    void Stop();

    // One step of the scroll; the pass ends when the text has left on the left.
    void Step();

    QSize sizeHint() const override;

Q_SIGNALS:
    void PassFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_offset = 0; // x of the text's left edge
    QTimer m_step;
};
