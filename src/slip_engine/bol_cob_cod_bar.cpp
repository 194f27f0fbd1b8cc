#include "bol_cob_cod_bar.h"

#include "bol_rotinas.h"

#include <QFontMetrics>
#include <QPainter>

namespace slip {

namespace {

constexpr int AlturaBarras = 50;
constexpr int LarguraEstreita = 1;
constexpr int LarguraLarga = 3;
const QString PadraoErro = QStringLiteral("Erro");

// Narrow ("0") and wide ("1") elements of each digit: two wide out of five.
constexpr const char* PadroesDigito[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};

QString grupoComDigito(const QString& digitos, int antesDoPonto)
{
    const QString grupo = digitos + Modulo10(digitos);
    return grupo.left(antesDoPonto) + u'.' + grupo.mid(antesDoPonto);
}

// The element pattern with start and stop, or "Erro" when the code holds anything but digits.
QString padraoBarras(const QString& codigo)
{
    for (const QChar c : codigo) {
        if (c < u'0' || c > u'9')
            return PadraoErro;
    }
    QString digitos = codigo;
    if (digitos.size() % 2 != 0)
        digitos.prepend(u'0');

    QString padrao;
    padrao.reserve(7 + digitos.size() * 5);
    padrao.append(QLatin1String("0000"));
    for (qsizetype i = 0; i + 1 < digitos.size(); i += 2) {
        const char* barras = PadroesDigito[digitos[i].unicode() - u'0'];
        const char* espacos = PadroesDigito[digitos[i + 1].unicode() - u'0'];
        for (int e = 0; e < 5; ++e) {
            padrao.append(QLatin1Char(barras[e]));
            padrao.append(QLatin1Char(espacos[e]));
        }
    }
    padrao.append(QLatin1String("100"));
    return padrao;
}

QImage imagemErro()
{
    const QFont fonte;
    const QFontMetrics metricas(fonte);
    QImage imagem(qMax(1, metricas.horizontalAdvance(PadraoErro)), qMax(AlturaBarras, metricas.height()),
                  QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setFont(fonte);
    pintor.setPen(Qt::black);
    pintor.drawText(QPoint(0, metricas.ascent()), PadraoErro);
    return imagem;
}

} // namespace

QString TBolCobCodBar::LinhaDigitavel() const
{
    const QString campo1 = grupoComDigito(Codigo.left(4) + Codigo.mid(19, 5), 5);
    const QString campo2 = grupoComDigito(Codigo.mid(24, 10), 5);
    const QString campo3 = grupoComDigito(Codigo.mid(34, 10), 5);
    return campo1 + u' ' + campo2 + u' ' + campo3 + u' ' + Codigo.mid(4, 1) + u' ' + Codigo.mid(5, 14);
}

QImage TBolCobCodBar::Imagem() const
{
    const QString padrao = padraoBarras(Codigo);
    if (padrao == PadraoErro)
        return imagemErro();

    int largura = 0;
    for (const QChar e : padrao)
        largura += e == u'1' ? LarguraLarga : LarguraEstreita;

    QImage imagem(largura, AlturaBarras, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    int x = 0;
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        const int w = padrao[i] == u'1' ? LarguraLarga : LarguraEstreita;
        // Bars at odd positions counted from 1, spaces in between.
        if (i % 2 == 0)
            pintor.fillRect(x, 0, w, AlturaBarras, Qt::black);
        x += w;
    }
    return imagem;
}

} // namespace slip
