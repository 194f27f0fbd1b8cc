// The e-mail queue: tags, attachments, sizes, address checks, queueing as one piece, and the
// interactive form.

#include "billing/U_Notify.h"
#include "billing/notificacoes.h"
#include "boletos_fixture.h"
#include "forms/C_PesquisaGlobal2.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using namespace billing;

QString arquivo(const QString& pasta, const QString& nome, qint64 bytes)
{
    const QString caminho = pasta + QLatin1Char('/') + nome;
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return caminho;
}

std::shared_ptr<TAnexo> anexo(const QString& caminho, const QVariant& idEntidade = {})
{
    auto a = std::make_shared<TAnexo>();
    a->nomeArquivo = QFileInfo(caminho).fileName();
    a->caminhoArquivo = caminho;
    a->idEntidade = idEntidade;
    return a;
}

std::shared_ptr<TNotificacoes> notificacao(const QString& chave)
{
    auto n = std::make_shared<TNotificacoes>();
    n->chave = chave;
    n->tabela = QStringLiteral("MERVA_FIN.TITULO_RECEBER");
    n->remetente = QStringLiteral("financeiro@teste.com.br");
    n->destinatario = QStringLiteral("a@pagador.com.br;b@pagador.com.br");
    n->assunto = QStringLiteral("Boleto <TITULO>");
    n->mensagem = QStringLiteral("Anexos: <lista_anexo>");
    n->nome = QStringLiteral("Pagador");
    n->codigoEmpresa = 1;
    n->idProcesso = 1;
    n->Entidade->idEntidade = 31;
    n->Entidade->adicionarTag(QStringLiteral("<TITULO>"), chave);
    n->Entidade->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QString());
    return n;
}

using NotificacoesTest = BoletosFixture;

TEST_F(NotificacoesTest, TagsAreReplacedIgnoringCaseInListOrder)
{
    const std::vector<TTag> tags{{QStringLiteral("<EMPRESA>"), QStringLiteral("Transportes <X>")},
                                 {QStringLiteral("<x>"), 7},
                                 {QStringLiteral("<VAZIA>"), QVariant()}};
    EXPECT_EQ(SubstituiVariavelMensagem(tags, QStringLiteral("<empresa> / <Empresa>; <vazia>fim")),
              QStringLiteral("Transportes 7 / Transportes 7; fim"));
}

TEST_F(NotificacoesTest, SizesAreShownInBytesKbMbAndGb)
{
    EXPECT_EQ(getTamanhoArquivoFormatado(arquivo(pasta(), QStringLiteral("a.pdf"), 1024)),
              QStringLiteral("1024 bytes"));
    EXPECT_EQ(getTamanhoArquivoFormatado(arquivo(pasta(), QStringLiteral("b.pdf"), 1025)),
              QStringLiteral("1 Kb"));
    EXPECT_EQ(getTamanhoArquivoFormatado(arquivo(pasta(), QStringLiteral("c.pdf"), 1572864)),
              QStringLiteral("1,5 Mb"));
    EXPECT_EQ(getTamanhoArquivoFormatado(pasta() + QStringLiteral("/nada.pdf")), QStringLiteral("-1 bytes"));
    // Sizes beyond 32 bits are counted whole.
    EXPECT_EQ(tamanhoFormatado(qint64(5) * 1073741824 + 536870912), QStringLiteral("5,5 Gb"));
}

TEST_F(NotificacoesTest, AddressesAreCheckedOneByOne)
{
    struct Caso
    {
        const char* email;
        bool valido;
    };
    const Caso casos[] = {
        {"ana@pagador.com.br", true},  {"a@b.com", false},
        {"ana.@pagador.com", false},   {"ana@.pagador.com", false},
        {"ana@pag@ador.com", false},   {"ana@pagadorcom", false},
        {".ana@pagador.com", false},   {"ana@pagador.com.", false},
        {"@anapagador.com", false},    {"joão@pagador.com", false},
        {"ana(1)@pagador.com", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(validarEmail(QString::fromUtf8(c.email)), c.valido) << c.email;

    const auto lista = [](const char* destinatario) {
        auto n = notificacao(QStringLiteral("9"));
        n->destinatario = QString::fromUtf8(destinatario);
        return ListaNotificacoes{{QStringLiteral("9"), n}};
    };
    EXPECT_TRUE(validarListaDeEmail(lista("ana@pagador.com.br;bia@pagador.com.br")));
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(validarListaDeEmail(lista("ana@pagador.com.br;")));
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(validarListaDeEmail(lista("  ")));
    EXPECT_EQ(dialogos(),
              (QStringList{QStringLiteral("aviso: Email Inválido para a Entidade: 9 - Pagador!"),
                           QStringLiteral("aviso: É Necessário informar o Email para a Entidade: 9 - "
                                          "Pagador!")}));
}

TEST_F(NotificacoesTest, ANotificationAndItsAttachmentsAreQueuedTogetherOrNotAtAll)
{
    const QString a = arquivo(pasta(), QStringLiteral("boleto1.pdf"), 10);
    const QString b = arquivo(pasta(), QStringLiteral("boleto2.pdf"), 20);
    auto primeira = notificacao(QStringLiteral("9001"));
    primeira->adicionarAnexo(anexo(a));
    primeira->adicionarAnexo(anexo(b, 31));
    primeira->adicionarAnexo(anexo(arquivo(pasta(), QStringLiteral("outro.pdf"), 5), 99)); // another entity's
    auto semAnexo = notificacao(QStringLiteral("9002"));
    auto anexoRecusado = notificacao(QStringLiteral("9003"));
    auto longo = anexo(a);
    longo->nomeArquivo = QString(300, QLatin1Char('n'));
    anexoRecusado->adicionarAnexo(longo);
    auto ilegivel = notificacao(QStringLiteral("9004"));
    ilegivel->adicionarAnexo(anexo(pasta() + QStringLiteral("/sumiu.pdf")));

    dialogs.answer(ui::Button::Ok);
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(notificar({{QStringLiteral("9001"), primeira},
                            {QStringLiteral("9002"), semAnexo},
                            {QStringLiteral("9003"), anexoRecusado},
                            {QStringLiteral("9004"), ilegivel}}));

    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT LISTAGG(CHAVE, ',') WITHIN GROUP (ORDER BY CHAVE) FROM MERVA.NOTIFICACAO"))
                  .toString(),
              QStringLiteral("9001,9002"));
    EXPECT_EQ(
        valor(QStringLiteral(
                  "SELECT MENSAGEM || '|' || ASSUNTO || '|' || DESTINATARIO || '|' || TIPO || ENVIADO "
                  "FROM MERVA.NOTIFICACAO WHERE CHAVE = '9001'"))
            .toString(),
        QStringLiteral("Anexos: boleto1.pdf; boleto2.pdf|Boleto 9001|a@pagador.com.br;b@pagador.com.br|E0"));
    EXPECT_EQ(valor(QStringLiteral("SELECT MENSAGEM FROM MERVA.NOTIFICACAO WHERE CHAVE = '9002'")).toString(),
              QStringLiteral("Anexos: "));
    const QList<QVariantList> anexos = linhas(
        QStringLiteral("SELECT NOME_ARQUIVO, ANEXO FROM MERVA.NOTIFICACAO_ANEXO ORDER BY NOME_ARQUIVO"));
    ASSERT_EQ(anexos.size(), 2);
    EXPECT_EQ(anexos[0][0].toString(), QStringLiteral("boleto1.pdf"));
    EXPECT_EQ(anexos[0][1].toByteArray(), QByteArray(10, 'x'));
    EXPECT_EQ(anexos[1][0].toString(), QStringLiteral("boleto2.pdf"));
    EXPECT_EQ(anexos[1][1].toByteArray(), QByteArray(20, 'x'));
    const QStringList textos = dialogos();
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(
        textos[0].startsWith(QStringLiteral("erro: Erro ao gerar Anexo Notificação. Erro: ORA-12899")))
        << textos[0].toStdString();
    EXPECT_TRUE(textos[1].startsWith(QStringLiteral("erro: Erro ao gerar Notificação. Erro: ")))
        << textos[1].toStdString();

    EXPECT_FALSE(notificar({}));
    EXPECT_TRUE(notificar({{QStringLiteral("9002"), notificacao(QStringLiteral("9002"))}}));
}

TEST_F(NotificacoesTest, TheFormQueuesOneNotificationPerSelectedRecipientAndRegistersNewAddresses)
{
    TF_Notify form;
    ListaChaveada<TEntidade> entidades;
    auto entidade = std::make_shared<TEntidade>();
    entidade->idEntidade = 31;
    entidade->adicionarTag(QStringLiteral("<NOME>"), QStringLiteral("Terminal"));
    entidades.emplace_back(QStringLiteral("31"), entidade);

    form.gerenciarNotificacoes(1, QStringLiteral("MERVA_FIN.TITULO_RECEBER"), entidades, 1, true);
    EXPECT_EQ(form.cbxRemetente->currentText(), QStringLiteral("financeiro@teste.com.br"));
    db::Query& grade = *form.cdsDestinatario;
    ASSERT_EQ(grade.recordCount(), 1);
    EXPECT_EQ(grade.fieldByName(QStringLiteral("EMAIL")).asString(),
              QStringLiteral("financeiro@pagador.com.br;contas@pagador.com.br"));
    EXPECT_EQ(grade.fieldByName(QStringLiteral("SELECIONADO")).asInteger(), 1);

    // An address typed into the grid is registered for the entity in lower case.
    grade.edit();
    grade.fieldByName(QStringLiteral("EMAIL"))
        .setAsString(QStringLiteral("financeiro@pagador.com.br;Novo@Pagador.com.br"));
    grade.post();
    form.edtAssunto->setText(QStringLiteral("Aviso <nome>"));
    form.memMensagem->setPlainText(QStringLiteral("Olá <NOME>."));

    ui::ScriptedModals modals;
    const QString anexado = arquivo(pasta(), QStringLiteral("extrato.pdf"), 2000);
    for (int vez = 0; vez < 2; ++vez)
        modals.answer([&](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(anexado);
            return int(QDialog::Accepted);
        });
    form.btnAnexarArquivo->click();
    dialogs.answer(ui::Button::Ok);
    form.btnAnexarArquivo->click();
    ASSERT_EQ(form.lvAnexos->topLevelItemCount(), 1);
    EXPECT_EQ(form.lvAnexos->topLevelItem(0)->text(1), QStringLiteral("1,95 Kb"));

    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    form.btnEnviar->click();
    EXPECT_EQ(
        dialogos(),
        (QStringList{QStringLiteral("aviso: ATENÇÃO: O Arquivo \" extrato.pdf\" já foi anexado. Por favor "
                                    "verifique."),
                     QStringLiteral("confirmação: Deseja Enviar as Notificações?"),
                     QStringLiteral("aviso: Notificações Geradas com Sucesso!")}));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT ASSUNTO || '|' || MENSAGEM || '|' || CHAVE || '|' || DESTINATARIO "
                             "FROM MERVA.NOTIFICACAO"))
            .toString(),
        QStringLiteral("Aviso Terminal|Olá Terminal.|31|financeiro@pagador.com.br;Novo@Pagador.com.br"));
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO_ANEXO")), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 31 "
                                   "AND TIPO_MAIL = 'FI'"))
                  .toInt(),
              3);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT EMAIL FROM MERVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE_EMAIL >= 100"))
            .toString(),
        QStringLiteral("novo@pagador.com.br"));
}

TEST_F(NotificacoesTest, SendingWithoutASelectedRecipientWarnsAndKeepsTheFormOpen)
{
    TF_Notify form;
    ListaChaveada<TEntidade> entidades;
    auto entidade = std::make_shared<TEntidade>();
    entidade->idEntidade = 31;
    entidades.emplace_back(QStringLiteral("31"), entidade);
    form.gerenciarNotificacoes(1, QStringLiteral("T"), entidades, 1, false);
    form.btnDesmarcarTodos->click();
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    form.btnEnviar->click();
    EXPECT_EQ(
        dialogos().last(),
        QStringLiteral("aviso: ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."));
    form.btnInverterSelecao->click();
    EXPECT_EQ(form.cdsDestinatario->fieldByName(QStringLiteral("SELECIONADO")).asInteger(), 1);
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO")), 0);
}

} // namespace
