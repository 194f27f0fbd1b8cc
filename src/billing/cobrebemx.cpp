#include "billing/cobrebemx.h"

#include <QLoggingCategory>
#include <array>
#include <deque>

Q_LOGGING_CATEGORY(lcCobreBemX, "mdfe.cobrebemx")

namespace billing::cobrebemx {

namespace {

const std::array<const char*, 21> kConta = {
    "CodigoAgencia",
    "NumeroContaCorrente",
    "CodigoCedente",
    "InicioNossoNumero",
    "FimNossoNumero",
    "ProximoNossoNumero",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Servidor",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Porta",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Usuario",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Senha",
    "PadroesBoleto.PadroesBoletoEmail.URLImagensCodigoBarras",
    "PadroesBoleto.PadroesBoletoEmail.URLLogotipo",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.Assunto",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Endereco",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Nome",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.FormaEnvio",
    "PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras",
    "PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo",
    "PadroesBoleto.PadroesBoletoImpresso.MargemSuperior",
    "PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto",
    "PadroesBoleto.PadroesBoletoImpresso.HTMLReciboPersonalizado",
};
static_assert(kConta.size() == size_t(Conta::HTMLReciboPersonalizado) + 1);

const std::array<const char*, 26> kDocumento = {
    "NumeroDocumento",
    "NomeSacado",
    "CNPJSacado",
    "CPFSacado",
    "EnderecoSacado",
    "BairroSacado",
    "CidadeSacado",
    "EstadoSacado",
    "CepSacado",
    "DataDocumento",
    "DataVencimento",
    "DataProcessamento",
    "ValorDocumento",
    "ValorJurosDiaAtraso",
    "PercentualJurosDiaAtraso",
    "valorMultaAtraso",
    "PercentualMultaAtraso",
    "ValorDesconto",
    "ValorOutrosAcrescimos",
    "PadroesBoleto.Demonstrativo",
    "PadroesBoleto.InstrucoesCaixa",
    "ControleProcessamentoDocumento.Imprime",
    "ControleProcessamentoDocumento.EnviaEmail",
    "ControleProcessamentoDocumento.GravaRemessa",
    "NossoNumero",
    "CalculaDacNossoNumero",
};
static_assert(kDocumento.size() == size_t(Documento::CalculaDacNossoNumero) + 1);

Fabrica& fabricaInstalada()
{
    static Fabrica fabrica;
    return fabrica;
}

} // namespace

QString nome(Conta membro)
{
    return QString::fromLatin1(kConta.at(size_t(membro)));
}

QString nome(Documento membro)
{
    return QStringLiteral("Documento.") + QString::fromLatin1(kDocumento.at(size_t(membro)));
}

bool secreto(Conta membro)
{
    return membro == Conta::SmtpUsuario || membro == Conta::SmtpSenha || membro == Conta::URLImagensCodigoBarras ||
           membro == Conta::URLLogotipo;
}

QString Passo::texto() const
{
    if (membro.endsWith(QLatin1String("()")))
        return membro;
    return membro + QStringLiteral(" = ") + (secreto ? QStringLiteral("***") : valor.toString());
}

// The stand-in's account object: every step goes into its record; a print hands the record to the
// recorder that made the object, or to the log.
class ContaCorrenteGravada : public IContaCorrente
{
public:
    explicit ContaCorrenteGravada(GravadorCobreBemX* gravador) : m_gravador(gravador) {}

    void define(Conta membro, const QVariant& valor) override
    {
        m_passos.push_back({nome(membro), valor, secreto(membro)});
    }

    QString MascaraNossoNumero() override
    {
        const QString mascara =
            m_gravador ? m_gravador->mascaraNossoNumero : QStringLiteral("99999999999999999");
        m_passos.push_back({QStringLiteral("MascaraNossoNumero()"), mascara});
        return mascara;
    }

    void LimpaDocumentosCobranca() override
    {
        m_documentos.clear();
        m_passos.push_back({QStringLiteral("DocumentosCobranca.Clear()"), {}});
    }

    IDocumentoCobranca& AdicionaDocumentoCobranca() override
    {
        m_passos.push_back({QStringLiteral("DocumentosCobranca.Add()"), {}});
        return m_documentos.emplace_back(m_passos);
    }

    bool imprimeNoPapel() const override { return false; }

    void ImprimeBoletosSemPreview() override
    {
        m_passos.push_back({QStringLiteral("ImprimeBoletosSemPreview()"), {}});
        if (m_gravador) {
            m_gravador->m_impressoes.push_back(m_passos);
        } else {
            for (const Passo& passo : m_passos)
                qCInfo(lcCobreBemX).noquote() << passo.texto();
        }
        m_passos.clear();
    }

private:
    class DocumentoGravado : public IDocumentoCobranca
    {
    public:
        explicit DocumentoGravado(std::vector<Passo>& passos) : m_passos(passos) {}

        void define(Documento membro, const QVariant& valor) override
        {
            m_passos.push_back({nome(membro), valor});
        }

        void AdicionaEnderecoEmailSacado(const QString& Nome, const QString& Endereco) override
        {
            m_passos.push_back({QStringLiteral("Documento.EnderecosEmailSacado.Add()"), {}});
            m_passos.push_back({QStringLiteral("Documento.EnderecoEmailSacado.Nome"), Nome});
            m_passos.push_back({QStringLiteral("Documento.EnderecoEmailSacado.Endereco"), Endereco});
        }

    private:
        std::vector<Passo>& m_passos;
    };

    GravadorCobreBemX* m_gravador;
    std::vector<Passo> m_passos;
    std::deque<DocumentoGravado> m_documentos; // a deque keeps the references handed out
};

std::unique_ptr<IContaCorrente> CriaContaCorrente()
{
    if (const Fabrica& fabrica = fabricaInstalada())
        return fabrica();
    return std::make_unique<ContaCorrenteGravada>(nullptr);
}

void instalaFabrica(Fabrica fabrica)
{
    fabricaInstalada() = std::move(fabrica);
}

GravadorCobreBemX::GravadorCobreBemX() : m_anterior(fabricaInstalada())
{
    instalaFabrica([this] { return std::make_unique<ContaCorrenteGravada>(this); });
}

GravadorCobreBemX::~GravadorCobreBemX()
{
    instalaFabrica(std::move(m_anterior));
}

QStringList GravadorCobreBemX::textos(const std::vector<Passo>& passos)
{
    QStringList lista;
    for (const Passo& passo : passos)
        lista << passo.texto();
    return lista;
}

} // namespace billing::cobrebemx
