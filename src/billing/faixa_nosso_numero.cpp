#include "billing/faixa_nosso_numero.h"

#include "billing/sql_impressao_boleto.h"
#include "platform/db/query.h"

namespace billing {

bool VerificaFaixaNossoNumero(const QVariant& banco, const QVariant& sequencialConta,
                              const ExibeMensagemNossoNumero& exibe)
{
    try {
        db::Query q;
        q.setSqlText(sql::faixaNossoNumero());
        q.paramByName(QStringLiteral("CODIGO_BANCO")).setValue(banco);
        q.paramByName(QStringLiteral("SEQ_NUMERO_CONTA")).setValue(sequencialConta);
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("NOSSO_NUMERO_FIM")).isNull())
            return false;
        const qint64 ultimo = q.fieldByName(QStringLiteral("NUMERO_BOLETO")).asInteger();
        const qint64 proximo = ultimo + 1;
        const qint64 fim = q.fieldByName(QStringLiteral("NOSSO_NUMERO_FIM")).asInteger();
        const bool porBanco =
            q.fieldByName(QStringLiteral("TIPO_NUMERACAO_BOLETO")).asString() == QLatin1String("B");
        const QString conta =
            QStringLiteral("da conta corrente ") + q.fieldByName(QStringLiteral("NOME_CONTA")).asString();
        const QString resto = QStringLiteral("\rNosso-Número: ") + QStringLiteral(" Atual  -> ") +
                              QString::number(proximo) + QStringLiteral(" Limite -> ") +
                              q.fieldByName(QStringLiteral("NOSSO_NUMERO_FIM")).asString() +
                              QStringLiteral("\rEntre em contato com o Banco ") +
                              q.fieldByName(QStringLiteral("NOME_BANCO")).asString() +
                              QStringLiteral(", para obter uma nova faixa.");
        if (proximo >= fim) {
            const bool esgotada = proximo > fim;
            const QString estado = porBanco ? QStringLiteral("acabou!") : conta + QStringLiteral(" acabou!");
            if (exibe)
                exibe(QStringLiteral("A faixa de nosso-número ") + estado + resto, sequencialConta);
            return esgotada;
        }
        if (ultimo + q.fieldByName(QStringLiteral("QUANTIDADE_RESTA_MSG")).asInteger() >= fim &&
            q.fieldByName(QStringLiteral("FLAG_MENSAGEM")).asInteger() == 1 && exibe) {
            const QString estado =
                porBanco ? QStringLiteral("está acabando!!") : conta + QStringLiteral(" está acabando!!");
            exibe(QStringLiteral("A faixa de nosso-número atual ") + estado + resto, sequencialConta);
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace billing
