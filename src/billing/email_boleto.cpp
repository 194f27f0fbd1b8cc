#include "billing/email_boleto.h"

#include "billing/boletos_gerados.h"
#include "billing/campos.h"
#include "billing/notificacoes.h"
#include "billing/sql_impressao_boleto.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/gerenciador_servidor.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QFileInfo>

namespace billing {
using namespace campos;

QString EmailBoleto::BuscaEmailsFinanceiros(double IdEntidade)
{
    db::Query q;
    q.setSqlText(sql::entidade());
    q.paramByName(QStringLiteral("id_entidade")).setAsFloat(IdEntidade);
    q.open();
    QStringList emails;
    for (q.first(); !q.eof(); q.next())
        emails << texto(q, "EMAIL");
    return emails.join(QLatin1Char(';'));
}

bool EmailBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const QString& Caminho, bool Enviar)
{
    if (!Enviar)
        return true;
    {
        db::Query envia;
        envia.setSqlText(sql::empresaEnviaEmail());
        envia.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
        envia.open();
        if (envia.isEmpty())
            return true;
    }

    db::Query dados;
    dados.setSqlText(sql::dadosEmail());
    dados.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
    dados.open();
    if (dados.isEmpty()) {
        const QString aviso =
            QStringLiteral("Esta empresa não está com parâmetros de Notificação configurados.");
        if (IGerenciadorServidor* gerenciador = gerenciadorServidor())
            gerenciador->exibirLog(aviso, edoc::cor::falha());
        else if (ImpressaoBoletoPelaTelaTituloReceber)
            throw platform::Error(QStringLiteral("ATENÇÃO! ") + aviso);
        else
            ui::warning(QStringLiteral("ATENÇÃO! ") + aviso);
        return true;
    }
    const QString destinatarios =
        BuscaEmailsFinanceiros(dados.fieldByName(QStringLiteral("ID_ENTIDADE")).asFloat());
    const QString remetente = texto(dados, "REMETENTE_DEFAULT");

    auto notificacao = std::make_shared<TNotificacoes>();
    notificacao->chave = valor(dados, "SEQUENCIAL_TITULO_RECEBER");
    notificacao->tabela = QStringLiteral("MERVA_FIN.TITULO_RECEBER");
    notificacao->remetente = remetente;
    notificacao->destinatario = destinatarios;
    notificacao->assunto = valor(dados, "ASSUNTO");
    notificacao->mensagem = valor(dados, "MENSAGEM");
    notificacao->nome = valor(dados, "RAZAO_SOCIAL");
    notificacao->codigoEmpresa = valor(dados, "CODIGO_EMPRESA");
    notificacao->idProcesso = valor(dados, "ID_PROCESSO_NOTIFICACAO");
    TEntidade& entidade = *notificacao->Entidade;
    entidade.idEntidade = valor(dados, "ID_ENTIDADE");
    for (const char* coluna : {"EMPRESA_CNPJ", "EMPRESA_RAZAO_SOCIAL", "EMPRESA_ENDERECO", "EMPRESA_CEP",
                               "EMPRESA_UF", "EMPRESA_CIDADE", "CLIENTE_CNPJ"})
        entidade.adicionarTag(QLatin1Char('<') + QLatin1String(coluna) + QLatin1Char('>'),
                              valor(dados, coluna));
    entidade.adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), valor(dados, "RAZAO_SOCIAL"));
    for (const char* vazia :
         {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>",
          "<CLIENTE_TOTAL_VENCER>", "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>",
          "<CLIENTE_LIMITE_CREDITO>", "<CLIENTE_SALDO_LIMITE_CREDITO>"})
        entidade.adicionarTag(QLatin1String(vazia), QString());
    entidade.adicionarTag(QStringLiteral("<TITULO_DATA_VENCIMENTO>"),
                          platform::FormatSettings::instance().toText(valor(dados, "DATA_VENCIMENTO")));
    entidade.adicionarTag(QStringLiteral("<TITULO_NUMERO_NOTA>"), valor(dados, "NOTA_SAIDA"));

    const QString caminho = Caminho.isEmpty() ? carregarBoleto(SequencialTitulo) : Caminho;
    if (!caminho.isEmpty()) {
        auto anexo = std::make_shared<TAnexo>();
        anexo->nomeArquivo = QFileInfo(caminho).fileName();
        anexo->caminhoArquivo = caminho;
        anexo->tamanhoArquivo = getTamanhoArquivoFormatado(caminho);
        notificacao->adicionarAnexo(anexo);
        entidade.adicionarTag(QStringLiteral("<LISTA_ANEXO>"), anexo->nomeArquivo);
    }

    if (!destinatarios.trimmed().isEmpty() && !remetente.trimmed().isEmpty())
        return notificar({{platform::FormatSettings::instance().toText(notificacao->chave), notificacao}});

    // Nothing queued for this title: it answers false; the lines go to the server-mode manager's
    // log once per form.
    IGerenciadorServidor* gerenciador = gerenciadorServidor();
    if (!m_avisouEmails && gerenciador) {
        db::Query nota;
        nota.setSqlText(sql::notaFiscalTitulo());
        nota.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))
            .setAsString(platform::FormatSettings::instance().formatFloat(SequencialTitulo));
        nota.open();
        const QString documento =
            texto(nota, "NUMERO_DOCUMENTO") + QStringLiteral(" série ") + texto(nota, "SERIE");
        if (remetente.trimmed().isEmpty())
            gerenciador->exibirLog(
                QStringLiteral(
                    "É necessário informar o email do remetente(Processo Notificação 1) para a NFe ") +
                    documento,
                edoc::cor::falha());
        if (destinatarios.trimmed().isEmpty())
            gerenciador->exibirLog(
                QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro "
                               "dos emails da Entidade) para a NFe ") +
                    documento,
                edoc::cor::falha());
        m_avisouEmails = true;
    }
    return false;
}

} // namespace billing
