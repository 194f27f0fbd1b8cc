#include "edoc_core/faturamento/data_faturamento.h"

#include "edoc_core/avisos_usuario.h"
#include "platform/core/error.h"
#include "platform/db/query.h"

#include <QDate>

namespace {

QDate dataCurta(const QString& texto)
{
    const QDate data = QDate::fromString(texto.trimmed().left(10), QStringLiteral("dd/MM/yyyy"));
    if (!data.isValid())
        throw platform::Error(QStringLiteral("'") + texto + QStringLiteral("' não é uma data válida"));
    return data;
}

[[noreturn]] void recusarFaturamento(const QString& texto)
{
    avisosUsuario().erro(texto);
    throw platform::Abort();
}

} // namespace

void validarDataFaturamento(const QString& dataFaturamento, const QString& dataNota, double codigoEmpresa)
{
    const QDate faturamento = dataCurta(dataFaturamento);
    db::Query q;
    q.setSql({
        QStringLiteral("SELECT /*PRG#5191*/ SITUACAO FROM MERVA_FIS.CONTROLE_DATA_FATURAMENTO"),
        QStringLiteral(" WHERE DATA_FATURAMENTO = :DATA_FATURAMENTO AND CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    });
    q.paramByName(QStringLiteral("DATA_FATURAMENTO")).setValue(faturamento);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.open();
    const QString situacao = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("SITUACAO")).asString();
    if (situacao.isEmpty() || situacao == QLatin1String("P"))
        recusarFaturamento(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida não foi aberta! "));
    if (situacao == QLatin1String("F"))
        recusarFaturamento(QStringLiteral("Operação não permitida! A Data de Faturamento escolhida está Fechada! "));
    const QDate nota = dataCurta(dataNota);
    if (nota < faturamento)
        recusarFaturamento(QStringLiteral("Operação não permitida! A nota selecionada não pertence a mesma data de "
                                          "faturamento escolhida na tela principal! (Data Saída Nota: ") +
                           dataNota + QStringLiteral(" Data de Faturamento: ") + dataFaturamento + QStringLiteral(")"));
    if (nota > faturamento)
        recusarFaturamento(QStringLiteral("A Data Movimento ") + dataNota + QStringLiteral(" maior que a Data do Faturamento ") +
                           dataFaturamento);
}
