/*
 * Supplies a bank's logo by its code: from an image file in the logo folder if one can be read,
 * otherwise as a drawn plate with code and name. Results are kept in one shared cache, guarded by
 * a mutex together with the folder. Changing the folder empties the cache, so the next request
 * reads again.
 */
#include "impressao/logos_bancos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QMutex>
#include <QPainter>

namespace slip {

namespace {

// Names the layouts give the banks whose logos they carry.
QString nomeCurto(const QString& codigo)
{
    static const QHash<QString, QString> nomes = {
        {QStringLiteral("021"), QStringLiteral("Banestes")},   {QStringLiteral("033"), QStringLiteral("Santander")},
        {QStringLiteral("094"), QStringLiteral("Finaxis")},    {QStringLiteral("104"), QStringLiteral("Caixa")},
        {QStringLiteral("212"), QStringLiteral("Original")},   {QStringLiteral("224"), QStringLiteral("Fibra")},
        {QStringLiteral("246"), QStringLiteral("ABC")},        {QStringLiteral("329"), QStringLiteral("QI")},
        {QStringLiteral("341"), QStringLiteral("Itaú")},       {QStringLiteral("356"), QStringLiteral("Real")},
        {QStringLiteral("399"), QStringLiteral("HSBC")},       {QStringLiteral("457"), QStringLiteral("UY3")},
        {QStringLiteral("604"), QStringLiteral("Industrial")}, {QStringLiteral("643"), QStringLiteral("Pine")},
        {QStringLiteral("653"), QStringLiteral("Voiter")},     {QStringLiteral("707"), QStringLiteral("Daycoval")},
        {QStringLiteral("748"), QStringLiteral("Sicredi")},    {QStringLiteral("756"), QStringLiteral("Sicoob")},
    };
    // An unlisted bank shows its code in place of a name.
    return nomes.value(codigo, codigo);
}

// 35 x 8.5 mm at 150 dots per inch, in grey: small in every PDF that shows it.
QImage logoNeutro(const QString& codigo)
{
    // 35 / 25.4 * 150 is about 207 pixels and 8.5 / 25.4 * 150 about 50.
    QImage imagem(207, 50, QImage::Format_Grayscale8);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setRenderHint(QPainter::TextAntialiasing);
    pintor.setPen(QPen(QColor(90, 90, 90), 2));
    // Inset by 1, half the pen's width, so the whole frame stays inside the image.
    pintor.drawRect(QRectF(1, 1, imagem.width() - 2, imagem.height() - 2));
    QFont fonte(QStringLiteral("Arial"));
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setBold(true);
    fonte.setPixelSize(26);
    pintor.setFont(fonte);
    pintor.setPen(Qt::black);
    pintor.drawText(QRectF(6, 0, 60, imagem.height()), Qt::AlignLeft | Qt::AlignVCenter, codigo);
    pintor.drawLine(QPointF(66, 8), QPointF(66, imagem.height() - 8));
    fonte.setBold(false);
    fonte.setPixelSize(22);
    pintor.setFont(fonte);
    pintor.drawText(QRectF(72, 0, imagem.width() - 78, imagem.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    nomeCurto(codigo));
    return imagem;
}

QImage logoDaPasta(const QString& pasta, const QString& codigo)
{
    // The first readable image wins, so a png goes before a jpg; a file that exists but cannot be
    // decoded is passed over.
    for (const char* extensao : {"png", "jpg", "jpeg", "bmp"}) {
        const QString arquivo = QDir(pasta).filePath(codigo + u'.' + QLatin1String(extensao));
        if (QFileInfo::exists(arquivo)) {
            const QImage imagem(arquivo);
            if (!imagem.isNull())
                return imagem;
        }
    }
    return QImage();
}

struct Logos
{
    // Guards both members below.
    QMutex trava;
    QString pasta; // empty: the default folder
    QHash<QString, QImage> lidos;
};

Logos& logos()
{
    static Logos instancia;
    return instancia;
}

} // namespace

QString PastaLogosBancos()
{
    Logos& l = logos();
    const QMutexLocker lock(&l.trava);
    // The default is worked out on each call and never stored in the member.
    return l.pasta.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logos_bancos"))
                             : l.pasta;
}

void DefinirPastaLogosBancos(const QString& pasta)
{
    Logos& l = logos();
    const QMutexLocker lock(&l.trava);
    l.pasta = pasta;
    // Images read from the former folder must not be served for the new one.
    l.lidos.clear();
}

QImage LogoBanco(const QString& codigoBanco)
{
    // Must come before the lock: PastaLogosBancos() takes the same mutex, which is not recursive,
    // and would deadlock.
    const QString pasta = PastaLogosBancos();
    Logos& l = logos();
    const QMutexLocker lock(&l.trava);
    const auto lido = l.lidos.constFind(codigoBanco);
    if (lido != l.lidos.constEnd())
        return lido.value();
    QImage imagem = logoDaPasta(pasta, codigoBanco);
    if (imagem.isNull())
        imagem = logoNeutro(codigoBanco);
    // The drawn plate is cached too, so a file added later is seen only after the folder is set
    // again.
    l.lidos.insert(codigoBanco, imagem);
    return imagem;
}

} // namespace slip
