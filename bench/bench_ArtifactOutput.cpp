// Times the artifact output's text work: highlighting a 10,000-line block (about 400 KB) under
// each keyword set, rewriting a 100 KB unfenced answer, and streaming 100 KB in 20-byte chunks
// while rewriting and re-highlighting once per frame (16 chunks a frame: one chunk a
// millisecond at 60 frames a second). Prints the times; build Release for figures worth
// comparing.

#include "artifacts/ArtifactOutputFormatter.h"
#include "artifacts/ArtifactSyntaxHighlighter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

QString codeLine(int i)
{
    switch (i % 5) {
    case 0:
        return QStringLiteral("    let value%1 = compute(\"item %1\", 3.14) // note").arg(i);
    case 1:
        return QStringLiteral("    func handler%1(_ input: String) -> Int { return %1 }").arg(i);
    case 2:
        return QStringLiteral("    if counter > %1 && flag { print('done %1') }").arg(i);
    case 3:
        return QStringLiteral("    # comment line %1 with MyType and URLSession").arg(i);
    default:
        return QStringLiteral("    const result%1 = await fetchData(%1, null);").arg(i);
    }
}

QString answer(qsizetype bytes)
{
    QString text = QStringLiteral("Here is the requested code:\n\nimport Foundation\n\n");
    for (int i = 0; text.size() < bytes; ++i)
        text += codeLine(i) + QLatin1Char('\n');
    return text.left(bytes);
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList lines;
    for (int i = 0; i < 10'000; ++i)
        lines << codeLine(i);
    const QString block = lines.join(QLatin1Char('\n'));
    std::printf("highlight: %d lines, %lld KB\n", int(lines.size()),
                static_cast<long long>(block.size() / 1024));
    for (const char *tag : {"swift", "javascript", "python", "json", "text"}) {
        QElapsedTimer timer;
        timer.start();
        const auto runs = ArtifactSyntaxHighlighter::highlight(block, QString::fromLatin1(tag));
        std::printf("  %-10s %8.1f ms  (%lld runs)\n", tag, ms(timer),
                    static_cast<long long>(runs.size()));
    }

    const QString hundredKB = answer(100 * 1024);
    {
        QElapsedTimer timer;
        timer.start();
        const QString shown = ArtifactOutputFormatter::markdownDisplayText(hundredKB);
        std::printf("rewrite 100 KB unfenced answer: %.2f ms (%lld characters out)\n", ms(timer),
                    static_cast<long long>(shown.size()));
    }

    QElapsedTimer total;
    total.start();
    double worst = 0;
    int frames = 0;
    QString streamed;
    for (qsizetype at = 0; at < hundredKB.size(); at += 20) {
        streamed += hundredKB.mid(at, 20);
        const bool frameDue = ((at / 20) % 16 == 15) || at + 20 >= hundredKB.size();
        if (!frameDue)
            continue;
        QElapsedTimer frame;
        frame.start();
        const QString shown = ArtifactOutputFormatter::markdownDisplayText(streamed);
        const qsizetype fence = shown.indexOf(QStringLiteral("```"));
        const qsizetype bodyStart = shown.indexOf(QLatin1Char('\n'), fence) + 1;
        const QString code = shown.mid(bodyStart, shown.size() - bodyStart - 4);
        ArtifactSyntaxHighlighter::highlight(code, QStringLiteral("python"));
        worst = std::max(worst, ms(frame));
        ++frames;
    }
    std::printf("stream 100 KB in 20-byte chunks: %d frames, %.1f ms in all, worst frame %.2f ms\n",
                frames, ms(total), worst);
    return 0;
}
