// Resident memory of the document preview on a PDF of 500 pages: once its first page shows, and
// after scrolling through every page to the last, as a ratio (the aim is at most 1.5). Only the
// pages near the screen are drawn and kept, so the ratio stays near 1 whatever the length. Not a
// timing: one run prints both figures, the ratio, and the size once the allocator has handed back
// the pages it keeps from freed buffers. The scroll goes half a screen a step, each step painted.
#include "FilePreviewView.h"
#include "MemoryRelease.h"
#include "PdfPagesView.h"
#include "WidgetBenchMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kPages = 500;

double residentMiB() {
    return double(memory_release::residentKiB()) / 1024.0;
}

// A report of text and a chart on every page, so each page costs pdfium some work to draw.
void writeReport(const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont title(QStringLiteral("Noto Sans CJK SC"), 28);
    QFont body(QStringLiteral("Noto Sans CJK SC"), 10);
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1) {
            writer.newPage();
        }
        painter.setFont(title);
        painter.drawText(QPointF(56, 90), QStringLiteral("第%1页 季度报告").arg(page));
        painter.setFont(body);
        for (int line = 0; line < 30; ++line) {
            painter.drawText(QPointF(56, 130 + line * 14),
                             QStringLiteral("第%1行：收入、支出与结余按月汇总，单位为元。%2")
                                 .arg(line + 1)
                                 .arg(page * line));
        }
        for (int bar = 0; bar < 12; ++bar) {
            painter.fillRect(
                QRectF(56 + bar * 38, 760 - (page * 7 + bar * 13) % 200, 28, (page * 7 + bar * 13) % 200),
                QColor::fromHsv((bar * 30) % 360, 160, 220));
        }
    }
}

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

struct Figures {
    double firstPage = 0;
    double atEnd = 0;
    double atEndTrimmed = 0;
    int pagesHeld = 0;
};
Figures g_figures;

void BM_PdfMemoryFirstPageAgainstLastPage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/report.pdf");
    writeReport(path);
    for (auto _ : state) {
        FilePreviewView view;
        view.resize(375, 724);
        view.show();
        view.setFilePath(path);
        PdfPagesView* pages = view.pdfPages();
        if (!pages || pages->pageCount() != kPages) {
            state.SkipWithError("the PDF did not open");
            return;
        }
        settle();
        g_figures.firstPage = residentMiB();
        if (g_figures.firstPage <= 0) {
            state.SkipWithError("the process's resident memory cannot be read");
            return;
        }
        QScrollBar* bar = pages->verticalScrollBar();
        const int step = std::max(1, pages->viewport()->height() / 2);
        QDeadlineTimer deadline(120'000);
        while (bar->value() < bar->maximum() && !deadline.hasExpired()) {
            bar->setValue(bar->value() + step);
            pages->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        settle();
        if (pages->currentPage() != kPages - 1) {
            state.SkipWithError("the scroll did not reach the last page");
            return;
        }
        g_figures.atEnd = residentMiB();
        g_figures.pagesHeld = int(pages->drawnPages().size());
        malloc_trim(0);
        g_figures.atEndTrimmed = residentMiB();
        state.counters["first_page_MiB"] = g_figures.firstPage;
        state.counters["last_page_MiB"] = g_figures.atEnd;
        state.counters["ratio"] = g_figures.atEnd / g_figures.firstPage;
    }
}
BENCHMARK(BM_PdfMemoryFirstPageAgainstLastPage)->Unit(benchmark::kMillisecond)->Iterations(1);

void printFigures() {
    const Figures& f = g_figures;
    if (f.firstPage <= 0) {
        return;
    }
    std::printf("resident memory of the preview on a %d-page PDF:\n", kPages);
    std::printf("  first page shown %.1f MiB; after scrolling to page %d %.1f MiB (ratio %.2f, aim <= 1.5); "
                "allocator trimmed %.1f MiB (%.2f); pages held drawn at the end: %d\n",
                f.firstPage, kPages, f.atEnd, f.atEnd / f.firstPage, f.atEndTrimmed,
                f.atEndTrimmed / f.firstPage, f.pagesHeld);
}

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, printFigures);
}
