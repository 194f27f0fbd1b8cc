#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {
class DataSet;
} // namespace db

// The audit of approved slip configurations. Per bank account and collection kind the ERP keeps a
// key of 58 configuration values of a slip (merva_fin.homologacao_boleto), scrambled. While the
// account is in homologation every audited slip writes its key; once approved, every audited
// slip's values are compared with the key and each difference is recorded for the title
// (merva_fin.divergencia_homologacao_boleto).
namespace billing {

// One homologation row.
struct THomologacaoBoleto
{
    double Id_homologacao_boleto = 0; // 0: no row
    QVariant Homologado;
    QString Chave_boleto;
    QString Data_chave_boleto;
    QString Usuario_chave_boleto;
    QString Versao_chave_boleto;
    QString Descricao_conta;
    double Sequencial_titulo_receber = 0;
    double Id_especie_cobranca = 0;
    double sequencial_conta_corrente = 0;
};

// The divergences of one audited title: the account, the collection kind and the title. The
// divergence table is shared by every desktop; each audit and each report keeps to its own title.
struct ChaveDivergencia
{
    double conta = 0;
    double especie = 0;
    double titulo = 0;
};

// What the audit reads of the slip form: the title row and the parameter queries the run opened,
// and the form's per-title values.
struct FormularioHomologacao
{
    const db::DataSet& titulo;
    const db::DataSet& parametrosFinanceiro; // IMPRIME_COMPROVANTE_ENTREGA
    const db::DataSet& parametros;           // DESCONTO_ABATIMENTO_BOLETO
    QString V_DadosAgenciaBoleto;
    QString V_PostoAgencia;
    QString V_ObservacaoBoleto;
};

// The labels of the key's 58 values (what a divergence row records), in the key's order.
const QStringList& RotulosChaveHomologacao();

// The key text (version "1"): the 58 values joined by "|", each as the data set writes it.
QString MontaChaveHomologacao(const FormularioHomologacao& formulario);

// True when the title has a divergence recorded.
bool ExisteDivergenciaHomologacao(const ChaveDivergencia& chave);

class ValidacaoHomologacaoBoleto
{
public:
    // Audits the current title of the form's title query and answers whose divergences these are.
    // The title's earlier divergences are replaced by this audit's, in one transaction.
    ChaveDivergencia ValidaHomologacaoBoleto(const FormularioHomologacao& formulario);
    // The last audit's divergences written again, on their own: the transaction of the title they
    // stopped was undone with them. Returns that audit's key.
    ChaveDivergencia RegravaDivergencias() const;

    // The row of the account and collection kind (all empty when there is none); empties
    // HomologacaoAtual first.
    THomologacaoBoleto CarregaHomologacao(double conta, double especie);
    void LimpaHomologacao();
    // Writes the scrambled key on the row of HomologacaoAtual, with its history row.
    void GravaChaveHomologacao(const QString& chaveCriptografada);
    void ComparaChaveHomologacao(const QString& chaveNova);
    void ComparaCamposHomologacao(const QStringList& antigos, const QStringList& novos);
    // Kept for the end of the audit, which writes them.
    void RegistraDivergenciaHomologacao(const QString& campo, const QString& antigo, const QString& novo);

    // The row of the title being audited; empty before and after every audit.
    THomologacaoBoleto HomologacaoAtual;

private:
    struct Divergencia
    {
        QString campo, antigo, novo;
    };
    void gravaDivergencias(const ChaveDivergencia& chave, const std::vector<Divergencia>& divergencias) const;

    std::vector<Divergencia> m_divergencias;
    std::vector<Divergencia> m_gravadas; // the last audit's, as written
    std::unique_ptr<ChaveDivergencia> m_ultimaChave;
};

} // namespace billing
