// From the manifest list to the authority: a released manifest ticked in the list, "e&Doc", then
// "Envia" on the kit-mode manager the factory hands out, as the user clicks them.
#include "edoc_kit/edoc_registro.h"
#include "forms/C_PesquisaGlobal5.h"
#include "mdfe/U_MDFe.h"
#include "mdfe_pagina_fixture.h"
#include "platform/kit/cliente_sefaz.h"
#include "standin/services/sefaz/configuracao_kit.h"
#include "support/controles_janela.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QToolButton>

using standin::sefaz::Resultado;

namespace {

class MDFeListaTest : public MDFePaginaTest
{
protected:
    MDFeListaTest()
    {
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
        // What the module does at start-up.
        edoc::registrarGerenciadorNativo(servicos);
    }
    ~MDFeListaTest() override
    {
        m_lista.reset();
        delete F_PesquisaGlobal5.data();
    }

    TF_MDFe& abreLista()
    {
        m_lista = std::make_unique<TF_MDFe>();
        F_MDFe = m_lista.get();
        m_lista->show();
        QApplication::setActiveWindow(m_lista.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_lista.get()));
        return *m_lista;
    }

    int linhaDaLista(int id)
    {
        db::Query& tabela = *m_lista->MainTable;
        const int coluna = tabela.fieldByName(QStringLiteral("ID_MDFE")).index();
        for (int linha = 0; linha < m_lista->grdMDFe->dataModel()->rowCount(); ++linha)
            if (tabela.rowValueAt(linha, coluna).toInt() == id)
                return linha;
        return -1;
    }

    // The situation the list shows for `id`; empty when the list does not hold it.
    QString descricaoNaLista(int id)
    {
        const int linha = linhaDaLista(id);
        db::Query& tabela = *m_lista->MainTable;
        return linha < 0 ? QString()
                         : tabela.rowValueAt(linha, tabela.fieldByName(QStringLiteral("SITUACAO_DESCRICAO")).index())
                               .toString();
    }

    // Clicks the check box of a grid row's tick column.
    static void clicaMarca(ui::DBGrid* grade, int linha)
    {
        const QModelIndex celula = grade->model()->index(linha, 0);
        grade->scrollTo(celula);
        QStyleOptionViewItem opcao;
        opcao.initFrom(grade->viewport());
        opcao.rect = grade->visualRect(celula);
        opcao.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect caixa =
            grade->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcao, grade);
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, caixa.center());
    }

    // Ticks `id` in the list, presses "e&Doc" and, while the manager is on screen, runs `passo`;
    // the manager's log as it was before it closed.
    QStringList enviaPelaLista(int id, const std::function<void(TF_eDoc_Nativo&)>& passo)
    {
        TF_MDFe& lista = abreLista();
        const int linha = linhaDaLista(id);
        EXPECT_GE(linha, 0);
        clicaMarca(lista.grdMDFe, linha);
        EXPECT_EQ(lista.MainTable
                      ->rowValueAt(linha, lista.MainTable->fieldByName(QStringLiteral("SELECAO")).index())
                      .toInt(),
                  1);
        QStringList log;
        modals.answer([&](QDialog& form) {
            auto& g = dynamic_cast<TF_eDoc_Nativo&>(form);
            passo(g);
            log = linhasLog();
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(lista.B_eDoc, Qt::LeftButton);
        EXPECT_EQ(modals.pending(), 0);
        return log;
    }

    static void clica(TF_eDoc_Nativo& g, const char* botao)
    {
        auto* b = g.findChild<QPushButton*>(QLatin1String(botao));
        ASSERT_NE(b, nullptr) << botao;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<TF_MDFe> m_lista;
};

} // namespace

TEST_F(MDFeListaTest, UmManifestoLiberadoEAutorizadoAPartirDaLista)
{
    const QStringList log = enviaPelaLista(kManifestoDemo, [&](TF_eDoc_Nativo& g) {
        EXPECT_EQ(g.paginaMDFe()->ordemExibicao(), QList<int>{kManifestoDemo});
        clica(g, "btnEnvia");
    });
    const QString chave = coluna("CHAVE_ACESSO", kManifestoDemo).toString();
    const standin::sefaz::EstadoDocumento autoridade = sefaz.inspecao().estado(chave);
    ASSERT_EQ(autoridade.situacao, QStringLiteral("AUTORIZADO")) << log.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), autoridade.nProt);
    EXPECT_FALSE(coluna("DATA_AUTORIZACAO", kManifestoDemo).isNull());
    const QString xml = coluna("ARQUIVO_MDFE", kManifestoDemo).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + autoridade.nProt + QStringLiteral("</nProt>")));
    EXPECT_TRUE(log.contains(QStringLiteral("#008000|negrito|MDFe: 000000107 : Resultado: 100  ") +
                             autoridade.xMotivo))
        << log.join(QLatin1Char('\n')).toStdString();

    // The list read its rows again: the manifest is issued, in the issued colour, and unticked.
    EXPECT_EQ(descricaoNaLista(kManifestoDemo), QStringLiteral("Emitido"));
    const int linha = linhaDaLista(kManifestoDemo);
    db::Query& tabela = *m_lista->MainTable;
    EXPECT_EQ(tabela.rowValueAt(linha, tabela.fieldByName(QStringLiteral("SELECAO")).index()).toInt(), 0);
    const ui::DataSetModel& modelo = *m_lista->grdMDFe->dataModel();
    EXPECT_EQ(modelo.data(modelo.index(linha, 5), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MDFeListaTest, UmManifestoAutorizadoEEncerradoNumaSegundaAberturaApareceEncerradoNaLista)
{
    enviaPelaLista(kManifestoDemo, [&](TF_eDoc_Nativo& g) { clica(g, "btnEnvia"); });
    ASSERT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));

    // Later, as on the demo: the authorised manifest ticked again and closed.
    const QStringList log = enviaPelaLista(kManifestoDemo, [&](TF_eDoc_Nativo& g) {
        EXPECT_TRUE(controle<QPushButton>(g, "btnEncerra")->isVisible());
        dialogs.answer(ui::Button::Yes);
        clica(g, "btnEncerra");
    });
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));
    EXPECT_FALSE(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO", kManifestoDemo).isNull());
    EXPECT_TRUE(log.last().contains(QStringLiteral("Resultado: 132"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(descricaoNaLista(kManifestoDemo), QStringLiteral("Encerrado"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The demo's road of scripts/run: the tax authority's stand-in in a process of its own, reached over
// HTTPS with the company's certificate; what it judged stays in its state file.
TEST_F(MDFeListaTest, OCaminhoDaDemonstracaoVaiPorHttpsAoProcessoDaSefaz)
{
    const QString portas = caminho(QStringLiteral("servicos.portas"));
    const QString pem = caminho(QStringLiteral("sefaz.pem"));
    const QString estado = caminho(QStringLiteral("sefaz.sqlite"));
    QProcess servicos;
    servicos.setProcessChannelMode(QProcess::ForwardedChannels);
    servicos.start(QStringLiteral(MDFE_SERVICOS_FILE),
                   {QStringLiteral("--ports-file"), portas, QStringLiteral("--sefaz-cert"), pem,
                    QStringLiteral("--sefaz-state"), estado, QStringLiteral("--sefaz-first-run"),
                    QStringLiteral("--sefaz-root"), raizCertificados()});
    QString porta;
    for (int i = 0; i < 300 && porta.isEmpty(); ++i) {
        QFile arquivo(portas);
        if (arquivo.open(QIODevice::ReadOnly))
            for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n')))
                if (linha.startsWith(QLatin1String("sefaz=")))
                    porta = linha.mid(6);
        if (porta.isEmpty())
            QThread::msleep(100);
    }
    ASSERT_FALSE(porta.isEmpty()) << "os serviços não iniciaram";
    for (const auto& [nome, tipo] : {std::pair{"nfeConfig.ini", kit::TipoDocumento::NFe},
                                     std::pair{"cteConfig.ini", kit::TipoDocumento::CTe},
                                     std::pair{"mdfeConfig.ini", kit::TipoDocumento::MDFe}})
        standin::sefaz::apontarKitParaSefaz(caminho(QLatin1String(nome)), tipo, QStringLiteral("https://127.0.0.1:") + porta, pem);
    kit::TransporteEmUso rede(kit::transporteHttps());

    enviaPelaLista(kManifestoDemo, [&](TF_eDoc_Nativo& g) { clica(g, "btnEnvia"); });
    ASSERT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    const QStringList log = enviaPelaLista(kManifestoDemo, [&](TF_eDoc_Nativo& g) {
        dialogs.answer(ui::Button::Yes);
        clica(g, "btnEncerra");
    });
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));
    EXPECT_TRUE(log.last().contains(QStringLiteral("Resultado: 132"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sefaz.inspecao().atendimentos().isEmpty());
    servicos.terminate();
    ASSERT_TRUE(servicos.waitForFinished(30000));

    // The state file read as the authority's next run reads it.
    const standin::sefaz::SefazSimulada depois(estado);
    EXPECT_EQ(depois.inspecao().estado(coluna("CHAVE_ACESSO", kManifestoDemo).toString()).situacao,
              QStringLiteral("ENCERRADO"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MDFeListaTest, UmaRejeicaoDeixaOManifestoEmProcessamentoComALinhaVermelha)
{
    roteirizaEnvio(Resultado::Rejeitar, QStringLiteral("539"), QStringLiteral("Rejeicao: X"));
    const QStringList log = enviaPelaLista(kManifestoDemo, [&](TF_eDoc_Nativo& g) { clica(g, "btnEnvia"); });
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO", kManifestoDemo).isNull());
    EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("#ff0000|negrito|MDFe: 000000107 : Resultado: 539  Rejeicao: X")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MDFeListaTest, AsVerificacoesAvisamSemChamarOKit)
{
    // Manifest 6 is released and in process.
    enviaPelaLista(6, [&](TF_eDoc_Nativo& g) {
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        clica(g, "b_DesmarcarTodos");
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
    });
    EXPECT_EQ(mensagens(),
              (QStringList{QStringLiteral("aviso: Atenção! Somente é permitido enviar MDFe em "
                                          "Digitação!\rUtilize o botão resolver caso tenha MDFe em "
                                          "Processamento."),
                           QStringLiteral("aviso: Atenção! Selecione um MDFe para prosseguir! ")}));
    EXPECT_TRUE(chamadasEnvio().isEmpty());
    EXPECT_EQ(situacao(6), QStringLiteral("P"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
