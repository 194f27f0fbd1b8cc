#include "edoc_core/horario_mdfe.h"

#include "frame/U_MERVA.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QRegularExpression>
#include <QTimeZone>

QDateTime instanteDoServidor(const QDateTime& relogioServidor)
{
    // A DATE has no zone: its wall time is read as the machine's local time.
    return QDateTime(relogioServidor.date(), relogioServidor.time(), Qt::LocalTime).toUTC();
}

std::optional<int> segundosDoFuso(const QString& fuso)
{
    static const QRegularExpression formato(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = formato.match(fuso.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int segundos = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    return m.captured(1) == QLatin1String("-") ? -segundos : segundos;
}

int fusoDoEstado(const QString& fusoHorario, const QString& uf)
{
    if (const std::optional<int> coluna = segundosDoFuso(fusoHorario))
        return *coluna;
    const QString sigla = uf.trimmed().toUpper();
    if (sigla == QLatin1String("AC"))
        return -5 * 3600;
    static const QStringList quatroHoras = {QStringLiteral("AM"), QStringLiteral("MS"), QStringLiteral("MT"),
                                            QStringLiteral("RO"), QStringLiteral("RR")};
    return quatroHoras.contains(sigla) ? -4 * 3600 : -3 * 3600;
}

QString textoFuso(int fusoSegundos)
{
    const int absoluto = qAbs(fusoSegundos);
    return QStringLiteral("%1%2:%3")
        .arg(fusoSegundos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absoluto / 3600, 2, 10, QLatin1Char('0'))
        .arg(absoluto % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString dataHoraNoFuso(const QDateTime& instante, int fusoSegundos)
{
    return instante.toOffsetFromUtc(fusoSegundos).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           textoFuso(fusoSegundos);
}

QString dataHoraDoEstado(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf)
{
    return dataHoraNoFuso(instanteDoServidor(relogioServidor), fusoDoEstado(fusoHorario, uf));
}

QString dataHoraDoEstado(const QString& fusoHorario, const QString& uf)
{
    return dataHoraDoEstado(BuscaDataHoraServidor(), fusoHorario, uf);
}

namespace {
const QString kFormatoTela = QStringLiteral("dd/MM/yyyy HH:mm:ss");
} // namespace

QDateTime relogioDoEstado(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf)
{
    if (!relogioServidor.isValid())
        return {};
    const QDateTime noEstado = instanteDoServidor(relogioServidor).toOffsetFromUtc(fusoDoEstado(fusoHorario, uf));
    return QDateTime(noEstado.date(), noEstado.time());
}

QDateTime relogioDoServidor(const QDateTime& relogioEstado, const QString& fusoHorario, const QString& uf)
{
    if (!relogioEstado.isValid())
        return {};
    const QDateTime instante(relogioEstado.date(), relogioEstado.time(),
                             QTimeZone(fusoDoEstado(fusoHorario, uf)));
    const QDateTime naMaquina = instante.toLocalTime();
    return QDateTime(naMaquina.date(), naMaquina.time());
}

QString horarioNoEstado(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf)
{
    return relogioDoEstado(relogioServidor, fusoHorario, uf).toString(kFormatoTela);
}

QString horarioNoEstado(const QString& relogioServidor, const QString& fusoHorario, const QString& uf)
{
    const QDateTime lido = QDateTime::fromString(relogioServidor.trimmed(), kFormatoTela);
    return lido.isValid() ? horarioNoEstado(lido, fusoHorario, uf) : relogioServidor;
}

QString horarioDaLinhaNoEstado(const db::DataSet& lista, int linha, const QString& campo, const QString& texto)
{
    const db::Field* data = lista.findField(campo);
    const db::Field* uf = lista.findField(QStringLiteral("EMITENTE_UF"));
    const db::Field* fuso = lista.findField(QStringLiteral("FUSO_HORARIO_EMITENTE"));
    if (!data || !uf || !fuso)
        return texto;
    const QVariant lido = data->valueOf(lista.rowValueAt(linha, data->index()));
    if (lido.isNull() || !lido.toDateTime().isValid())
        return texto;
    return data->displayTextOf(relogioDoEstado(lido.toDateTime(),
                                               fuso->valueOf(lista.rowValueAt(linha, fuso->index())).toString(),
                                               uf->valueOf(lista.rowValueAt(linha, uf->index())).toString()));
}

QString colunasDoEstadoEmitente(const QString& uf)
{
    return QStringLiteral("%1 EMITENTE_UF, (SELECT ES.FUSO_HORARIO FROM MERVA_MAT.ESTADO ES WHERE ES.UF = %1) "
                          "FUSO_HORARIO_EMITENTE")
        .arg(uf);
}

QString colunasDoEstadoDaEmpresa(const QString& codigoEmpresa)
{
    return colunasDoEstadoEmitente(
        QStringLiteral("(SELECT EMP.UF FROM MERVA_FIS.EMPRESA EMP WHERE EMP.CODIGO_EMPRESA = %1)").arg(codigoEmpresa));
}

TextoDaCelula horariosDaListaNoEstado(std::function<const db::DataSet*()> lista, QHash<int, QString> colunas)
{
    return [lista = std::move(lista), colunas = std::move(colunas)](int linha, int coluna, const QString& texto) {
        const auto campo = colunas.constFind(coluna);
        const db::DataSet* dados = campo == colunas.cend() ? nullptr : lista();
        return dados ? horarioDaLinhaNoEstado(*dados, linha, *campo, texto) : texto;
    };
}
