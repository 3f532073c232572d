/*
 * Loads the program's compiled-in resources and renders the guide's HTML into an A4 PDF.
 * writeQuickGuide reads the HTML from the resources and lays it out with QTextDocument. It prints
 * the layout through QPdfWriter into a buffer in memory, and only then writes those bytes to disk
 * in one atomic replace.
 */
#include "knowledge/ui/guide.h"

#include "platform/atomicfile.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

// Outside every namespace, as the resource's own start function is.
static void initLorestashResources() {
    Q_INIT_RESOURCE(lorestash);
}

namespace lorestash {

void initResources() {
    initLorestashResources();
}

bool writeQuickGuide(const QString& path) {
    initResources();
    QFile source(QStringLiteral(":/lorestash/quickguide.html"));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Lorestash Guide"));
        writer.setCreator(QStringLiteral("Lorestash"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        QTextDocument document;
        document.setHtml(QString::fromUtf8(source.readAll()));
        document.print(&writer);
    }
    // An empty result means nothing was rendered, and then the file on disk is left as it was.
    return !pdf.isEmpty() && platform::writeFileAtomically(path, pdf).ok;
}

} // namespace lorestash
