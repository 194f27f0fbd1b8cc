#include "billing/U_Notify.h"

#include "forms/C_PesquisaGlobal2.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString comoTexto(const QVariant& valor)
{
    return platform::FormatSettings::instance().toText(valor);
}

QToolButton* botao(QWidget* dono, const char* nome, const QString& texto)
{
    auto* b = new QToolButton(dono);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A whole number for a statement's text (the lookups take their SQL whole).
QString numeroSql(const QVariant& valor)
{
    return QString::number(qint64(valor.toDouble()));
}

} // namespace

TF_Notify::TF_Notify(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Notify"));
    setWindowTitle(QStringLiteral("Notificação"));
    if (!F_PesquisaGlobal2)
        F_PesquisaGlobal2 = new TF_PesquisaGlobal2(this);

    btnEnviar = addToolButton(QStringLiteral("btnEnviar"), QStringLiteral("&Enviar"),
                              QStringLiteral("Enviar as notificações"));

    cdsDestinatario = new db::Query(this);
    cdsDestinatario->setObjectName(QStringLiteral("cdsDestinatario"));
    cdsDestinatario->setSqlText(QStringLiteral("SELECT 0 SELECIONADO, 0 ID_ENTIDADE, 0 CODIGO_CLIENTE, "
                                               "RPAD(' ', 100) RAZAO_SOCIAL, RPAD(' ', 2000) EMAIL "
                                               "FROM DUAL WHERE 1 = 0"));
    cdsDestinatario->setCachedUpdates(true);
    dsDestinatario = new ui::DataSource(this, cdsDestinatario);

    auto* layout = new QVBoxLayout(clientArea());
    auto* linhaDestinatario = new QHBoxLayout;
    grdDestinatario = new ui::DBGrid(clientArea());
    grdDestinatario->setObjectName(QStringLiteral("grdDestinatario"));
    grdDestinatario->setDataSource(dsDestinatario);
    grdDestinatario->setColumns({{QStringLiteral("SELECIONADO"), QStringLiteral("Sel."), true},
                                 {QStringLiteral("CODIGO_CLIENTE"), QStringLiteral("Código")},
                                 {QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social")},
                                 {QStringLiteral("EMAIL"), QStringLiteral("Email"), false, true}});
    btnEmailDestinatario = botao(clientArea(), "btnEmailDestinatario", QStringLiteral("..."));
    btnEmailDestinatario->setToolTip(QStringLiteral("Adicionar um email da entidade"));
    linhaDestinatario->addWidget(grdDestinatario, 1);
    linhaDestinatario->addWidget(btnEmailDestinatario, 0, Qt::AlignTop);
    layout->addLayout(linhaDestinatario, 1);

    auto* selecao = new QHBoxLayout;
    btnSelecionarTodos = botao(clientArea(), "btnSelecionarTodos", QStringLiteral("Selecionar Todos"));
    btnDesmarcarTodos = botao(clientArea(), "btnDesmarcarTodos", QStringLiteral("Desmarcar Todos"));
    btnInverterSelecao = botao(clientArea(), "btnInverterSelecao", QStringLiteral("Inverter Seleção"));
    selecao->addWidget(btnSelecionarTodos);
    selecao->addWidget(btnDesmarcarTodos);
    selecao->addWidget(btnInverterSelecao);
    selecao->addStretch(1);
    layout->addLayout(selecao);

    auto* campos = new QGridLayout;
    cbxRemetente = new QComboBox(clientArea());
    cbxRemetente->setObjectName(QStringLiteral("cbxRemetente"));
    edtAssunto = new QLineEdit(clientArea());
    edtAssunto->setObjectName(QStringLiteral("edtAssunto"));
    btnSelecionarAssunto =
        botao(clientArea(), "btnSelecionarAssunto", QStringLiteral("Selecionar o Assunto"));
    campos->addWidget(new QLabel(QStringLiteral("Remetente"), clientArea()), 0, 0);
    campos->addWidget(cbxRemetente, 0, 1, 1, 2);
    campos->addWidget(new QLabel(QStringLiteral("Assunto"), clientArea()), 1, 0);
    campos->addWidget(edtAssunto, 1, 1);
    campos->addWidget(btnSelecionarAssunto, 1, 2);
    layout->addLayout(campos);

    memMensagem = new QPlainTextEdit(clientArea());
    memMensagem->setObjectName(QStringLiteral("memMensagem"));
    memMensagem->setFixedHeight(378);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem"), clientArea()));
    layout->addWidget(memMensagem);

    pnlAnexos = new QFrame(clientArea());
    pnlAnexos->setObjectName(QStringLiteral("pnlAnexos"));
    auto* anexos = new QHBoxLayout(pnlAnexos);
    lvAnexos = new QTreeWidget(pnlAnexos);
    lvAnexos->setObjectName(QStringLiteral("lvAnexos"));
    lvAnexos->setHeaderLabels({QStringLiteral("Arquivo"), QStringLiteral("Tamanho")});
    lvAnexos->setRootIsDecorated(false);
    auto* botoesAnexo = new QVBoxLayout;
    btnAnexarArquivo = botao(pnlAnexos, "btnAnexarArquivo", QStringLiteral("Anexar Arquivo"));
    btnRemoverAnexo = botao(pnlAnexos, "btnRemoverAnexo", QStringLiteral("Remover Anexo"));
    botoesAnexo->addWidget(btnAnexarArquivo);
    botoesAnexo->addWidget(btnRemoverAnexo);
    botoesAnexo->addStretch(1);
    anexos->addWidget(lvAnexos, 1);
    anexos->addLayout(botoesAnexo);
    pnlAnexos->setVisible(false);
    layout->addWidget(pnlAnexos);

    ui::connectGuarded(btnEnviar, &QToolButton::clicked, this, &TF_Notify::btnEnviarClick);
    ui::connectGuarded(btnEmailDestinatario, &QToolButton::clicked, this,
                       &TF_Notify::btnEmailDestinatarioClick);
    ui::connectGuarded(btnSelecionarAssunto, &QToolButton::clicked, this,
                       &TF_Notify::btnSelecionarAssuntoClick);
    ui::connectGuarded(btnSelecionarTodos, &QToolButton::clicked, this, &TF_Notify::btnSelecionarTodosClick);
    ui::connectGuarded(btnDesmarcarTodos, &QToolButton::clicked, this, &TF_Notify::btnDesmarcarTodosClick);
    ui::connectGuarded(btnInverterSelecao, &QToolButton::clicked, this, &TF_Notify::btnInverterSelecaoClick);
    ui::connectGuarded(btnAnexarArquivo, &QToolButton::clicked, this, &TF_Notify::btnAnexarArquivoClick);
    ui::connectGuarded(btnRemoverAnexo, &QToolButton::clicked, this, &TF_Notify::btnRemoverAnexoClick);
    ui::connectGuarded(lvAnexos, &QTreeWidget::itemDoubleClicked, this,
                       [this](QTreeWidgetItem* item, int) { lvAnexosDblClick(item); });
    resize(760, 720);
}

TF_Notify::~TF_Notify() = default;

bool TF_Notify::notificar(const billing::ListaNotificacoes& pListaNotificacoes)
{
    return billing::notificar(pListaNotificacoes);
}

QString TF_Notify::SubstituiVariavelMensagem(const std::vector<billing::TTag>& ListaTags,
                                             const QString& mensagemOriginal)
{
    return billing::SubstituiVariavelMensagem(ListaTags, mensagemOriginal);
}

QString TF_Notify::getTamanhoArquivoFormatado(const QString& Caminho)
{
    return billing::getTamanhoArquivoFormatado(Caminho);
}

qint64 TF_Notify::TamanhoArquivoBytes(const QString& arquivo)
{
    return billing::TamanhoArquivoBytes(arquivo);
}

void TF_Notify::FormShow()
{
    TF_Single_Form5::FormShow();
    lvAnexos->clear();
    for (const auto& [nome, anexo] : listaAnexos)
        listaAnexo(*anexo);
}

void TF_Notify::listaAnexo(const billing::TAnexo& anexo)
{
    new QTreeWidgetItem(lvAnexos, {comoTexto(anexo.nomeArquivo), comoTexto(anexo.tamanhoArquivo)});
}

void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const QString& tabela,
                                      const billing::ListaChaveada<billing::TEntidade>& ListaEntidade,
                                      double vCodigoEmpresa, bool vExibiListaAnexos)
{
    idProcesso = idTipoProcesso;
    vTabela = tabela;
    codigoEmpresa = vCodigoEmpresa;
    pnlAnexos->setVisible(vExibiListaAnexos);
    memMensagem->setFixedHeight(vExibiListaAnexos ? 248 : 378);

    cdsDestinatario->close();
    cdsDestinatario->open();

    db::Query remetentes;
    remetentes.setSqlText(QStringLiteral(
        "SELECT /*PRG# 9097*/ REMETENTE_DEFAULT EMAIL, 1 ORDEM FROM MERVA.PROCESSO_NOTIFICACAO "
        "WHERE ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO\n"
        "UNION ALL\n"
        "SELECT E.EMAIL, 2 FROM MERVA_VEN.ENTIDADE_EMAIL E JOIN MERVA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = "
        "E.ID_ENTIDADE WHERE TRIM(F.USERNAME) = TRIM(:USUARIO)\n"
        "ORDER BY 2"));
    remetentes.paramByName(QStringLiteral("ID_PROCESSO")).setAsFloat(idTipoProcesso);
    remetentes.paramByName(QStringLiteral("USUARIO")).setAsString(BuscaUsuarioBanco());
    remetentes.open();
    cbxRemetente->clear();
    for (remetentes.first(); !remetentes.eof(); remetentes.next())
        cbxRemetente->addItem(remetentes.fieldByName(QStringLiteral("EMAIL")).asString());
    cbxRemetente->setCurrentIndex(cbxRemetente->count() > 0 ? 0 : -1);

    alimentarGridDestinatario(ListaEntidade);
    ListaEntidades = &ListaEntidade;
}

void TF_Notify::alimentarGridDestinatario(const billing::ListaChaveada<billing::TEntidade>& ListaEntidade)
{
    const QString tipo = billing::tipoEmailProcesso(idProcesso);
    db::Query entidade;
    entidade.setSqlText(QStringLiteral(
        "SELECT /*PRG# 9098*/ E.ID_ENTIDADE, E.CODIGO_ENTIDADE, E.NOME, M.EMAIL, NVL(M.TIPO_MAIL, 'PE') "
        "TIPO_MAIL "
        "FROM MERVA_VEN.ENTIDADE E LEFT JOIN MERVA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = E.ID_ENTIDADE "
        "WHERE E.ID_ENTIDADE = :ID_ENTIDADE ORDER BY M.ID_ENTIDADE_EMAIL"));
    db::Query& grade = *cdsDestinatario;
    for (const auto& [chave, item] : ListaEntidade) {
        entidade.close();
        entidade.paramByName(QStringLiteral("ID_ENTIDADE")).setValue(item->idEntidade);
        entidade.open();
        bool primeira = true;
        for (entidade.first(); !entidade.eof(); entidade.next()) {
            const bool doTipo = entidade.fieldByName(QStringLiteral("TIPO_MAIL")).asString() == tipo;
            const QString email = entidade.fieldByName(QStringLiteral("EMAIL")).asString();
            if (primeira) {
                grade.append();
                grade.fieldByName(QStringLiteral("SELECIONADO")).setAsInteger(1);
                grade.fieldByName(QStringLiteral("CODIGO_CLIENTE"))
                    .setValue(entidade.fieldByName(QStringLiteral("CODIGO_ENTIDADE")).value());
                grade.fieldByName(QStringLiteral("RAZAO_SOCIAL"))
                    .setAsString(entidade.fieldByName(QStringLiteral("NOME")).asString());
                grade.fieldByName(QStringLiteral("ID_ENTIDADE"))
                    .setValue(entidade.fieldByName(QStringLiteral("ID_ENTIDADE")).value());
                grade.fieldByName(QStringLiteral("EMAIL")).setAsString(doTipo ? email : QString());
                grade.post();
                primeira = false;
            } else if (doTipo && !email.isEmpty()) {
                grade.edit();
                db::Field& emails = grade.fieldByName(QStringLiteral("EMAIL"));
                emails.setAsString(emails.asString().trimmed().isEmpty()
                                       ? email
                                       : emails.asString() + QLatin1Char(';') + email);
                grade.post();
            }
        }
    }
    grade.first();
}

bool TF_Notify::validarListaDeEmail(const billing::ListaNotificacoes& pListaNotificacoes)
{
    return billing::validarListaDeEmail(pListaNotificacoes);
}

bool TF_Notify::existeDestinatarioSelecionado()
{
    db::Query& grade = *cdsDestinatario;
    const int atual = grade.recNo();
    bool existe = false;
    for (grade.first(); !grade.eof() && !existe; grade.next())
        existe = grade.fieldByName(QStringLiteral("SELECIONADO")).asInteger() == 1;
    if (atual >= 0)
        grade.moveTo(atual);
    return existe;
}

void TF_Notify::alimentarListaNotificacoes()
{
    db::Query& grade = *cdsDestinatario;
    for (grade.first(); !grade.eof(); grade.next()) {
        if (grade.fieldByName(QStringLiteral("SELECIONADO")).asInteger() != 1)
            continue;
        auto n = std::make_shared<billing::TNotificacoes>();
        n->assunto = edtAssunto->text();
        n->mensagem = memMensagem->toPlainText();
        n->remetente = cbxRemetente->currentText();
        n->destinatario = grade.fieldByName(QStringLiteral("EMAIL")).asString().trimmed();
        n->tabela = vTabela;
        n->chave = grade.fieldByName(QStringLiteral("ID_ENTIDADE")).value();
        n->nome = grade.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString().trimmed();
        n->idProcesso = idProcesso;
        n->codigoEmpresa = codigoEmpresa;
        for (const auto& [nome, anexo] : listaAnexos)
            n->adicionarAnexo(anexo);
        if (ListaEntidades) {
            const QString chave = comoTexto(n->chave);
            for (const auto& [id, entidade] : *ListaEntidades)
                if (id == chave) {
                    n->Entidade = entidade;
                    break;
                }
        }
        notificacoes = n;
        listaNotificacoes.emplace_back(comoTexto(n->chave), n);
    }
}

void TF_Notify::cadastrarEmailsEntidade()
{
    billing::cadastrarEmailsEntidade(listaNotificacoes, idProcesso);
}

void TF_Notify::btnEnviarClick()
{
    if (ui::confirmation(QStringLiteral("Deseja Enviar as Notificações?")) != ui::Button::Yes)
        return;
    cdsDestinatario->checkBrowseMode();
    if (!existeDestinatarioSelecionado()) {
        ui::warning(
            QStringLiteral("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."));
        return;
    }
    try {
        alimentarListaNotificacoes();
        if (validarListaDeEmail(listaNotificacoes)) {
            cadastrarEmailsEntidade();
            notificar(listaNotificacoes);
            ui::warning(QStringLiteral("Notificações Geradas com Sucesso!"));
        }
        listaNotificacoes.clear();
        B_SairClick();
    } catch (const std::exception& e) {
        listaNotificacoes.clear();
        ui::warning(QStringLiteral("Erro: ") + platform::messageOf(e));
    }
}

void TF_Notify::btnEmailDestinatarioClick()
{
    db::Query& grade = *cdsDestinatario;
    if (grade.isEmpty())
        return;
    grade.checkBrowseMode();
    grade.edit();
    const QString tipo = idProcesso == 1   ? QStringLiteral("FI")
                         : idProcesso == 2 ? QStringLiteral("CP")
                                           : QStringLiteral("TODOS");
    const QString sql =
        QStringLiteral(
            "SELECT M.EMAIL \"Email\", DECODE(NVL(M.TIPO_MAIL, 'PE'), 'FI', 'Financeiro', 'FA', "
            "'Faturamento', 'CO', 'Comercial', 'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', "
            "'Transferencia de Arquivos') \"Tipo de Email\" FROM MERVA_VEN.ENTIDADE_EMAIL M "
            "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = M.ID_ENTIDADE "
            "WHERE E.CODIGO_ENTIDADE = %1 AND NVL(M.TIPO_MAIL, 'PE') <> '%2'")
            .arg(numeroSql(grade.fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()), tipo);
    const QVariant escolhido = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch);
    if (escolhido.isNull()) {
        grade.cancel();
        return;
    }
    db::Field& emails = grade.fieldByName(QStringLiteral("EMAIL"));
    emails.setAsString(emails.asString().trimmed().isEmpty()
                           ? escolhido.toString()
                           : emails.asString().trimmed() + QLatin1Char(';') + escolhido.toString());
    grade.post();
}

void TF_Notify::btnSelecionarAssuntoClick()
{
    const QString processo = numeroSql(idProcesso);
    const QVariant escolhido = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT ID_AUTO_TEXTO \"Código\", ASSUNTO \"Assunto\", MENSAGEM \"Mensagem\" "
                       "FROM MERVA.AUTO_TEXTO WHERE ID_PROCESSO_NOTIFICACAO = %1")
            .arg(processo),
        1, 2, 3, pgWordSearch);
    if (escolhido.isNull())
        return;
    const QString condicao = QStringLiteral("ID_PROCESSO_NOTIFICACAO = ") + processo;
    edtAssunto->setText(BuscaValorCampo(QStringLiteral("MERVA.AUTO_TEXTO"), QStringLiteral("ASSUNTO"),
                                        QStringLiteral("ID_AUTO_TEXTO"), condicao, escolhido)
                            .toString());
    memMensagem->appendPlainText(BuscaValorCampo(QStringLiteral("MERVA.AUTO_TEXTO"),
                                                 QStringLiteral("MENSAGEM"), QStringLiteral("ID_AUTO_TEXTO"),
                                                 condicao, escolhido)
                                     .toString());
}

void TF_Notify::marcaDestinatarios(const std::function<int(int)>& novoValor)
{
    db::Query& grade = *cdsDestinatario;
    grade.checkBrowseMode();
    const int atual = grade.recNo();
    for (grade.first(); !grade.eof(); grade.next()) {
        grade.edit();
        db::Field& selecionado = grade.fieldByName(QStringLiteral("SELECIONADO"));
        selecionado.setAsInteger(novoValor(int(selecionado.asInteger())));
        grade.post();
    }
    if (atual >= 0)
        grade.moveTo(atual);
}

void TF_Notify::btnSelecionarTodosClick()
{
    marcaDestinatarios([](int) { return 1; });
}

void TF_Notify::btnDesmarcarTodosClick()
{
    marcaDestinatarios([](int) { return 0; });
}

void TF_Notify::btnInverterSelecaoClick()
{
    marcaDestinatarios([](int valor) { return valor == 1 ? 0 : 1; });
}

bool TF_Notify::adicionarAnexo(const billing::TAnexo& anexo, double idEntidade)
{
    const QString nome = comoTexto(anexo.nomeArquivo);
    for (const auto& [chave, existente] : listaAnexos)
        if (chave.compare(nome, Qt::CaseInsensitive) == 0) {
            ui::warning(QStringLiteral("ATENÇÃO: O Arquivo \" ") + nome +
                        QStringLiteral("\" já foi anexado. Por favor verifique."));
            return false;
        }
    auto copia = std::make_shared<billing::TAnexo>(anexo);
    copia->idEntidade = idEntidade;
    listaAnexos.emplace_back(nome, copia);
    return true;
}

void TF_Notify::removerAnexo(const QString& arquivo)
{
    for (auto i = listaAnexos.begin(); i != listaAnexos.end(); ++i)
        if (i->first == arquivo) {
            listaAnexos.erase(i);
            return;
        }
}

void TF_Notify::btnAnexarArquivoClick()
{
    QFileDialog dialogo(this, QStringLiteral("Anexar Arquivo"));
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setNameFilter(QStringLiteral("*.*"));
    if (ui::showModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    const QString caminho = dialogo.selectedFiles().constFirst();
    if (!QFileInfo(caminho).isFile())
        return;
    billing::TAnexo anexo;
    anexo.nomeArquivo = QFileInfo(caminho).fileName();
    anexo.caminhoArquivo = caminho;
    anexo.tamanhoArquivo = getTamanhoArquivoFormatado(caminho);
    if (adicionarAnexo(anexo, 0))
        listaAnexo(anexo);
}

void TF_Notify::btnRemoverAnexoClick()
{
    QTreeWidgetItem* item = lvAnexos->currentItem();
    if (!item)
        return;
    removerAnexo(item->text(0));
    delete item;
}

void TF_Notify::lvAnexosDblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    for (const auto& [chave, anexo] : listaAnexos)
        if (chave == item->text(0)) {
            AbreArquivo(anexo->caminhoArquivo.toString());
            return;
        }
}
