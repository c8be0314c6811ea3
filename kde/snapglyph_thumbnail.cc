// The preview plugin of KDE's file manager (Dolphin, and the file dialogs)
// for .webloc files. KDE reads neither GIO's custom icons nor tumbler's
// thumbnailers; it asks a plugin that claims the file's type. This one hands
// back the icon snapGlyph stored for the file, through snapglyph-thumbnailer,
// which alone knows where the icon is kept and whether it was made for this
// very file; so the plugin never loads a page and never shows an icon made
// for another file under the same name.
#include <KIO/ThumbnailCreator>
#include <KPluginFactory>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// On the PATH first (a build folder put there), else where the package puts
// it.
QString thumbnailerProgram() {
  QString found = QStandardPaths::findExecutable(QStringLiteral("snapglyph-thumbnailer"));
  if (!found.isEmpty()) return found;
  QString installed = QStringLiteral(SNAPGLYPH_THUMBNAILER_PATH);
  return QFileInfo(installed).isExecutable() ? installed : QString();
}

// The thumbnailer answers from a file it reads and scales: a second is
// plenty, ten cover a loaded machine.
constexpr int THUMBNAILER_TIMEOUT_MS = 10000;

}  // namespace

class SnapGlyphThumbnailCreator : public KIO::ThumbnailCreator {
  Q_OBJECT
 public:
  SnapGlyphThumbnailCreator(QObject* parent, const QVariantList& args)
      : KIO::ThumbnailCreator(parent, args) {}

  KIO::ThumbnailResult create(const KIO::ThumbnailRequest& request) override {
    if (!request.url().isLocalFile()) return KIO::ThumbnailResult::fail();
    QString program = thumbnailerProgram();
    QTemporaryDir folder;
    if (program.isEmpty() || !folder.isValid()) return KIO::ThumbnailResult::fail();
    QString output = folder.filePath(QStringLiteral("thumbnail.png"));
    int side =
        std::clamp(std::max(request.targetSize().width(), request.targetSize().height()), 16, 1024);
    QProcess thumbnailer;
    thumbnailer.setProgram(program);
    thumbnailer.setArguments(
        {QStringLiteral("-s"), QString::number(side), request.url().toLocalFile(), output});
    thumbnailer.setStandardInputFile(QProcess::nullDevice());
    thumbnailer.setStandardOutputFile(QProcess::nullDevice());
    thumbnailer.setStandardErrorFile(QProcess::nullDevice());
    thumbnailer.start();
    if (!thumbnailer.waitForFinished(THUMBNAILER_TIMEOUT_MS)) {
      thumbnailer.kill();
      thumbnailer.waitForFinished();
      return KIO::ThumbnailResult::fail();
    }
    if (thumbnailer.exitStatus() != QProcess::NormalExit || thumbnailer.exitCode() != 0)
      return KIO::ThumbnailResult::fail();
    QImage image(output, "PNG");
    if (image.isNull()) return KIO::ThumbnailResult::fail();
    return KIO::ThumbnailResult::pass(image);
  }
};

K_PLUGIN_CLASS_WITH_JSON(SnapGlyphThumbnailCreator, "snapglyphthumbnail.json")

#include "snapglyph_thumbnail.moc"
