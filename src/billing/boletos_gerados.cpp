#include "billing/boletos_gerados.h"

#include "billing/sql_impressao_boleto.h"
#include "billing/transacao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace billing {
namespace {

QByteArray conteudo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    return arquivo.readAll();
}

void linhas(db::Query& q, const std::array<QString, 8>& linhasInstrucao)
{
    for (int i = 0; i < 8; ++i)
        q.paramByName(QStringLiteral("LINHA_INSTRUCAO_%1").arg(i + 1))
            .setAsString(linhasInstrucao[size_t(i)]);
}

QString sequencia(double valor)
{
    return platform::FormatSettings::instance().formatFloat(valor);
}

} // namespace

bool GravaBoletoGerado(const BoletoGravado& b, double ID_SERASA_PEFIN_ITEM)
{
    const QByteArray pdf = conteudo(b.Caminho);
    const QString nome = QFileInfo(b.Caminho).fileName();
    executaAtomicamente([&] {
        db::Query q;
        if (ID_SERASA_PEFIN_ITEM != 0) {
            q.setSqlText(QStringLiteral(
                "UPDATE /*PRG# 9088*/ MERVA_FIN.SERASA_PEFIN_ITEM SET BOLETO_IMPRESSO = :BOLETO_IMPRESSO, "
                "NOME_ARQUIVO = :NOME_ARQUIVO, LINHA_DIGITAVEL = :LINHA_DIGITAVEL, "
                "LINHA_INSTRUCAO_1 = :LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2 = :LINHA_INSTRUCAO_2, "
                "LINHA_INSTRUCAO_3 = :LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4 = :LINHA_INSTRUCAO_4, "
                "LINHA_INSTRUCAO_5 = :LINHA_INSTRUCAO_5, LINHA_INSTRUCAO_6 = :LINHA_INSTRUCAO_6, "
                "LINHA_INSTRUCAO_7 = :LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8 = :LINHA_INSTRUCAO_8, "
                "LOCAL_PAGAMENTO = :LOCAL_PAGAMENTO WHERE ID_SERASA_PEFIN_ITEM = :ID_SERASA_PEFIN_ITEM"));
            q.paramByName(QStringLiteral("BOLETO_IMPRESSO")).setAsBlob(pdf);
            q.paramByName(QStringLiteral("NOME_ARQUIVO")).setAsString(nome);
            q.paramByName(QStringLiteral("LINHA_DIGITAVEL")).setAsString(b.LinhaDigitavel);
            linhas(q, b.linhasInstrucao);
            q.paramByName(QStringLiteral("LOCAL_PAGAMENTO")).setAsString(b.LocalPagamento);
            q.paramByName(QStringLiteral("ID_SERASA_PEFIN_ITEM")).setAsFloat(ID_SERASA_PEFIN_ITEM);
            q.execSql();
            return;
        }
        q.setSqlText(QStringLiteral(
            "INSERT /*PRG# 9089*/ INTO MERVA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
            "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, "
            "ORIGEM, "
            "VALOR_BOLETO, LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4, "
            "LINHA_INSTRUCAO_5, LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8, MENSAGEM_COMPLETA, "
            "JUSTIFICATIVA) VALUES (MERVA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, "
            ":NOME_ARQUIVO, :BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :LINHA_INSTRUCAO_1, "
            ":LINHA_INSTRUCAO_2, :LINHA_INSTRUCAO_3, :LINHA_INSTRUCAO_4, :LINHA_INSTRUCAO_5, "
            ":LINHA_INSTRUCAO_6, "
            ":LINHA_INSTRUCAO_7, :LINHA_INSTRUCAO_8, :MENSAGEM_COMPLETA, :JUSTIFICATIVA)"));
        q.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(b.SequencialTitulo);
        q.paramByName(QStringLiteral("NOME_ARQUIVO")).setAsString(nome);
        q.paramByName(QStringLiteral("BOLETO_IMPRESSO")).setAsBlob(pdf);
        q.paramByName(QStringLiteral("ORIGEM")).setAsString(b.Origem);
        q.paramByName(QStringLiteral("VALOR_BOLETO")).setAsFloat(b.Valor);
        linhas(q, b.linhasInstrucao);
        q.paramByName(QStringLiteral("MENSAGEM_COMPLETA")).setAsMemo(b.Mensagem.join(QLatin1Char('\n')));
        q.paramByName(QStringLiteral("JUSTIFICATIVA")).setAsString(b.Justificativa);
        q.execSql();

        db::Query linha;
        linha.setSqlText(
            QStringLiteral("UPDATE /*PRG# 9090*/ MERVA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = "
                           ":LINHA_DIGITAVEL WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
        linha.paramByName(QStringLiteral("LINHA_DIGITAVEL")).setAsString(b.LinhaDigitavel);
        linha.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(b.SequencialTitulo);
        linha.execSql();
    });
    return true;
}

QString carregarBoleto(double SequencialTitulo)
{
    try {
        db::Query q;
        q.setSqlText(sql::tituloReceberBoleto());
        q.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
        q.open();
        if (q.isEmpty())
            return {};
        // A stored name is data: only its last part, made safe, names the file here.
        QString nome = AjustaNomeArquivo(
            QFileInfo(q.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString().trimmed().replace(u'\\', u'/'))
                .fileName());
        if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
            nome = NomeArquivoBoleto(SequencialTitulo);
        const QString caminho = platform::privateTempFile(nome);
        QSaveFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly))
            return {};
        arquivo.write(q.fieldByName(QStringLiteral("BOLETO_IMPRESSO")).asBytes());
        return arquivo.commit() ? caminho : QString();
    } catch (const std::exception&) {
        return {};
    }
}

bool ExisteBoletoGerado(double SequencialTitulo)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG# 9091*/ 1 FROM MERVA_FIN.TITULO_RECEBER_BOLETO "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO"));
    q.paramByName(QStringLiteral("SEQ_BOLETO")).setAsFloat(SequencialTitulo);
    q.open();
    return !q.isEmpty();
}

void ReservaTitulo(double SequencialTitulo)
{
    db::Query q;
    q.setSqlText(QStringLiteral("UPDATE /*PRG# 9091*/ MERVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = "
                                "NUMERO_TITULO_BANCO WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO"));
    q.paramByName(QStringLiteral("SEQ_BOLETO")).setAsFloat(SequencialTitulo);
    q.execSql();
}

QString NomeArquivoBoleto(double SequencialTitulo, const QDateTime& agora)
{
    const platform::FormatSettings& f = platform::FormatSettings::instance();
    const QString escrito = agora.toString(f.qtShortDateFormat() + QLatin1Char(' ') +
                                           platform::delphiToQtDateTimePattern(f.longTimeFormat));
    QString digitos;
    for (const QChar c : escrito)
        if (c.isDigit())
            digitos += c;
    return QStringLiteral("Tit") + sequencia(SequencialTitulo) + digitos + QStringLiteral(".pdf");
}

} // namespace billing
