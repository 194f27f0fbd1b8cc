#include "billing/notificacoes.h"

#include "billing/transacao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace billing {
namespace {

QString comoTexto(const QVariant& valor)
{
    return platform::FormatSettings::instance().toText(valor);
}

bool semEntidade(const QVariant& idEntidade)
{
    return idEntidade.isNull() || comoTexto(idEntidade).trimmed().isEmpty() || idEntidade.toDouble() == 0;
}

// The attachments of a notification that go with it: those of every entity and those of its own.
std::vector<std::shared_ptr<TAnexo>> anexosDaNotificacao(const TNotificacoes& n)
{
    std::vector<std::shared_ptr<TAnexo>> anexos;
    for (const auto& [nome, anexo] : n.ListaAnexos) {
        if (!anexo)
            continue;
        if (semEntidade(anexo->idEntidade) ||
            (!n.Entidade->idEntidade.isNull() &&
             anexo->idEntidade.toDouble() == n.Entidade->idEntidade.toDouble()))
            anexos.push_back(anexo);
    }
    return anexos;
}

QByteArray lerAnexo(const TAnexo& anexo)
{
    QFile arquivo(anexo.caminhoArquivo.toString());
    if (!arquivo.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                  .arg(anexo.caminhoArquivo.toString(), arquivo.errorString()));
    return arquivo.readAll();
}

// Thrown inside the queueing of one notification when an attachment's row fails.
struct FalhaAnexo
{
    QString mensagem;
};

void avisaValidacao(const QString& texto, const TNotificacoes& n)
{
    ui::warning(texto + comoTexto(n.chave) + QStringLiteral(" - ") + comoTexto(n.nome) + QStringLiteral("!"));
}

} // namespace

TTag* TEntidade::tag(const QString& variavel)
{
    for (TTag& t : ListaTags)
        if (comoTexto(t.variavel).compare(variavel, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

void TNotificacoes::adicionarAnexo(std::shared_ptr<TAnexo> anexo)
{
    const QString nome = anexo ? comoTexto(anexo->nomeArquivo) : QString();
    ListaAnexos.emplace_back(nome, std::move(anexo));
}

bool notificar(const ListaNotificacoes& pListaNotificacoes)
{
    bool resultado = !pListaNotificacoes.empty();
    for (const auto& [chave, notificacao] : pListaNotificacoes) {
        const TNotificacoes& n = *notificacao;
        const qint64 id = GeraSequencial(QStringLiteral("MERVA.SQ_NOTIFICACAO"));

        const std::vector<std::shared_ptr<TAnexo>> anexos = anexosDaNotificacao(n);
        QStringList nomes;
        for (const auto& anexo : anexos)
            nomes << comoTexto(anexo->nomeArquivo);
        if (TTag* lista = n.Entidade->tag(QStringLiteral("<LISTA_ANEXO>")))
            lista->valor = nomes.join(QStringLiteral("; "));

        db::Query inserir;
        inserir.setSqlText(QStringLiteral(
            "INSERT /*PRG# 9092*/ INTO MERVA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, "
            "DATA_CRIACAO, "
            "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
            "CODIGO_EMPRESA) VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, SYSDATE, TRIM(USER), :TIPO, "
            ":REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA)"));
        inserir.paramByName(QStringLiteral("ID_NOTIFICACAO")).setAsInteger(id);
        inserir.paramByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).setValue(n.idProcesso);
        inserir.paramByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("E"));
        inserir.paramByName(QStringLiteral("REMETENTE")).setAsString(comoTexto(n.remetente));
        inserir.paramByName(QStringLiteral("DESTINATARIO")).setAsString(comoTexto(n.destinatario));
        inserir.paramByName(QStringLiteral("TABELA")).setAsString(comoTexto(n.tabela));
        inserir.paramByName(QStringLiteral("CHAVE")).setAsString(comoTexto(n.chave));
        inserir.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(n.codigoEmpresa);
        inserir.paramByName(QStringLiteral("MENSAGEM"))
            .setAsMemo(SubstituiVariavelMensagem(n.Entidade->ListaTags, comoTexto(n.mensagem)));
        inserir.paramByName(QStringLiteral("ASSUNTO"))
            .setAsString(SubstituiVariavelMensagem(n.Entidade->ListaTags, comoTexto(n.assunto)));

        try {
            std::vector<QByteArray> conteudos;
            for (const auto& anexo : anexos)
                conteudos.push_back(lerAnexo(*anexo));
            // The notification and its attachments commit together: the sender never finds a
            // message whose files are still missing.
            executaAtomicamente([&] {
                inserir.execSql();
                for (size_t i = 0; i < anexos.size(); ++i) {
                    try {
                        db::Query anexo;
                        anexo.setSqlText(QStringLiteral(
                            "INSERT /*PRG# 9093*/ INTO MERVA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, "
                            "ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO) VALUES "
                            "(MERVA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, "
                            ":ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)"));
                        anexo.paramByName(QStringLiteral("ID_NOTIFICACAO")).setAsInteger(id);
                        anexo.paramByName(QStringLiteral("ANEXO")).setAsBlob(conteudos[i]);
                        anexo.paramByName(QStringLiteral("NOME_ARQUIVO"))
                            .setAsString(comoTexto(anexos[i]->nomeArquivo));
                        anexo.execSql();
                    } catch (const std::exception& e) {
                        throw FalhaAnexo{platform::messageOf(e)};
                    }
                }
            });
        } catch (const FalhaAnexo& falha) {
            ui::error(QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ") + falha.mensagem);
            resultado = false;
        } catch (const std::exception& e) {
            ui::error(QStringLiteral("Erro ao gerar Notificação. Erro: ") + platform::messageOf(e));
            resultado = false;
        }
    }
    return resultado;
}

QString SubstituiVariavelMensagem(const std::vector<TTag>& ListaTags, const QString& mensagemOriginal)
{
    QString mensagem = mensagemOriginal;
    for (const TTag& tag : ListaTags) {
        const QString variavel = comoTexto(tag.variavel);
        if (!variavel.isEmpty())
            mensagem.replace(variavel, comoTexto(tag.valor), Qt::CaseInsensitive);
    }
    return mensagem;
}

qint64 TamanhoArquivoBytes(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    return info.isFile() ? info.size() : -1;
}

QString tamanhoFormatado(qint64 bytes)
{
    const platform::FormatSettings& f = platform::FormatSettings::instance();
    constexpr qint64 giga = 1073741824;
    constexpr qint64 mega = 1048576;
    if (bytes > giga)
        return f.formatFloat(QStringLiteral("#.## Gb"), double(bytes) / double(giga));
    if (bytes > mega)
        return f.formatFloat(QStringLiteral("#.## Mb"), double(bytes) / double(mega));
    if (bytes <= 1024)
        return f.formatFloat(QStringLiteral("#.## bytes"), double(bytes));
    return f.formatFloat(QStringLiteral("#.## Kb"), double(bytes) / 1024.0);
}

QString getTamanhoArquivoFormatado(const QString& Caminho)
{
    return tamanhoFormatado(TamanhoArquivoBytes(Caminho));
}

bool validarEmail(const QString& email)
{
    static const QString recusados =
        QStringLiteral("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    if (email.size() < 8 || email.count(QLatin1Char('@')) != 1 || !email.contains(QLatin1Char('.')))
        return false;
    const auto ponta = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('@'); };
    if (ponta(email.front()) || ponta(email.back()))
        return false;
    const int arroba = int(email.indexOf(QLatin1Char('@')));
    if (email.at(arroba - 1) == QLatin1Char('.') || email.at(arroba + 1) == QLatin1Char('.'))
        return false;
    for (const QChar c : email)
        if (recusados.contains(c))
            return false;
    return true;
}

bool validarListaDeEmail(const ListaNotificacoes& pListaNotificacoes)
{
    for (const auto& [chave, notificacao] : pListaNotificacoes) {
        const TNotificacoes& n = *notificacao;
        if (comoTexto(n.mensagem).trimmed().isEmpty()) {
            avisaValidacao(QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: "), n);
            return false;
        }
        if (comoTexto(n.remetente).trimmed().isEmpty()) {
            avisaValidacao(QStringLiteral("É Necessário Informar o Remetente para a Entidade: "), n);
            return false;
        }
        if (comoTexto(n.assunto).trimmed().isEmpty()) {
            avisaValidacao(QStringLiteral("É Necessário Informar o Assunto para a Entidade: "), n);
            return false;
        }
        const QString destinatario = comoTexto(n.destinatario);
        if (destinatario.trimmed().isEmpty()) {
            avisaValidacao(QStringLiteral("É Necessário informar o Email para a Entidade: "), n);
            return false;
        }
        for (const QString& endereco : destinatario.split(QLatin1Char(';'))) {
            if (!validarEmail(endereco)) {
                avisaValidacao(QStringLiteral("Email Inválido para a Entidade: "), n);
                return false;
            }
        }
    }
    return true;
}

QString tipoEmailProcesso(double idProcesso)
{
    if (idProcesso == 1)
        return QStringLiteral("FI");
    if (idProcesso == 2)
        return QStringLiteral("CP");
    return QStringLiteral("PE");
}

void cadastrarEmailsEntidade(const ListaNotificacoes& pListaNotificacoes, double idProcesso)
{
    const QString tipo = tipoEmailProcesso(idProcesso);
    for (const auto& [chave, notificacao] : pListaNotificacoes) {
        QString texto = comoTexto(notificacao->destinatario).trimmed() + QLatin1Char(';');
        texto.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        for (const QString& parte : texto.split(QLatin1Char(';'))) {
            const QString email = parte.trimmed().toLower();
            if (email.isEmpty())
                continue;
            try {
                executaAtomicamente([&] {
                    db::Query existe;
                    existe.setSqlText(QStringLiteral("SELECT /*PRG# 9094*/ 1 FROM MERVA_VEN.ENTIDADE_EMAIL "
                                                     "WHERE ID_ENTIDADE = :ID_ENTIDADE "
                                                     "AND TIPO_MAIL = :TIPO_MAIL AND LOWER(EMAIL) = :EMAIL"));
                    existe.paramByName(QStringLiteral("ID_ENTIDADE")).setValue(notificacao->chave);
                    existe.paramByName(QStringLiteral("TIPO_MAIL")).setAsString(tipo);
                    existe.paramByName(QStringLiteral("EMAIL")).setAsString(email);
                    existe.open();
                    if (!existe.isEmpty())
                        return;
                    db::Query inserir;
                    inserir.setSqlText(QStringLiteral(
                        "INSERT /*PRG# 9095*/ INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, "
                        "TIPO_MAIL, EMAIL) VALUES (MERVA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :ID_ENTIDADE, "
                        ":TIPO_MAIL, "
                        ":EMAIL)"));
                    inserir.paramByName(QStringLiteral("ID_ENTIDADE")).setValue(notificacao->chave);
                    inserir.paramByName(QStringLiteral("TIPO_MAIL")).setAsString(tipo);
                    inserir.paramByName(QStringLiteral("EMAIL")).setAsString(email);
                    inserir.execSql();
                });
            } catch (const std::exception&) {
                // An address that cannot be registered is left out; the message is queued anyway.
            }
        }
    }
}

} // namespace billing
